// One Add in a process of its own, so tests can limit, kill or demote it.
// Usage: velmora-add-child PATH MASK [OPTION...] (MASK: bit i = entry i); options:
//   --file-size-limit N (EFBIG past N), --killed-at-byte N, --as-nobody, --restore,
//   --read-only-mount, --bind-mounted, --read-only-bind (in a namespace of its own),
//   --files-left N, --pause-before-replace (prints "paused", waits for a line), --lock-wait MS
// Prints "STATUS FAILURE\tSYSTEM TEXT" as numbers; exits 0, 1 on failure, 4 if unsupported.
#include "operations/addoperation.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

namespace {

constexpr int CannotSetUp = 4;

#ifdef Q_OS_UNIX
rlimit openFilesBefore{};
bool openFilesLimited = false;
#endif

#ifdef Q_OS_UNIX
bool limitFileSize(rlim_t limit, bool killed)
{
    // Ignored, SIGXFSZ is a failed write; at its default it ends the process at the
    // limit, as a crash would.
    std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    const rlimit fileSize{limit, limit};
    return setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
}

bool dropToNobody()
{
    const passwd *nobody = getpwnam("nobody");
    if (!nobody)
        return false;
    const gid_t group = nobody->pw_gid;
    return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(nobody->pw_uid) == 0 &&
           geteuid() != 0;
}
#endif

#ifdef Q_OS_LINUX
bool mountReadOnly(const QString &path)
{
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = original.readAll();
    original.close();
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("velmora-test", folder.constData(), "tmpfs", 0, "size=16m") != 0)
        return false;
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(content) != content.size())
        return false;
    copy.close();
    return mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool bindFolderReadOnly(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0;
}

bool bindMountCopyOver(const QString &path)
{
    const QString copy = path + QStringLiteral(".copy");
    if (!QFile::copy(path, copy))
        return false;
    const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount(QFile::encodeName(copy).constData(),
                               QFile::encodeName(path).constData(), nullptr, MS_BIND, nullptr) == 0;
    QFile::remove(copy); // the mount keeps it
    return mounted;
}
#endif

bool setUp(const QStringList &options, const QString &path, velmora::AddOptions &add)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString &option = options.at(i);
        if (option == QLatin1String("--pause-before-replace")) {
            add.hooks.beforeReplace = [] {
                std::fputs("paused\n", stdout);
                std::fflush(stdout);
                std::string line;
                std::getline(std::cin, line);
            };
            continue;
        }
        if (option == QLatin1String("--restore"))
            continue; // see main
        if (option == QLatin1String("--lock-wait") && i + 1 < options.size()) {
            add.lockWait = std::chrono::milliseconds(options.at(++i).toLongLong());
            continue;
        }
#ifdef Q_OS_UNIX
        if (option == QLatin1String("--files-left") && i + 1 < options.size()) {
            const rlim_t room = options.at(++i).toULong();
            // A sanitizer's first look at a QFile opens files of its own: before the limit.
            QFile first(QFileInfo(path).absolutePath());
            first.open(QIODevice::ReadOnly);
            int highest = 0;
            for (int fd = 0; fd < 4096; ++fd) {
                if (fcntl(fd, F_GETFD) != -1)
                    highest = fd;
            }
            // Gaps below the highest would leave more room than asked for.
            for (int fd = 0; fd < highest; ++fd) {
                if (fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDONLY) < 0)
                    return false;
            }
            const rlim_t limit = rlim_t(highest) + 1 + room;
            // Only the soft limit, raised again before the outcome prints: the sanitizers
            // need files.
            if (getrlimit(RLIMIT_NOFILE, &openFilesBefore) != 0)
                return false;
            const rlimit files{limit, openFilesBefore.rlim_max};
            if (setrlimit(RLIMIT_NOFILE, &files) != 0)
                return false;
            openFilesLimited = true;
            continue;
        }
        if ((option == QLatin1String("--file-size-limit") ||
             option == QLatin1String("--killed-at-byte")) &&
            i + 1 < options.size()) {
            if (!limitFileSize(options.at(++i).toULongLong(),
                               option == QLatin1String("--killed-at-byte")))
                return false;
            continue;
        }
        if (option == QLatin1String("--as-nobody")) {
            if (!dropToNobody())
                return false;
            continue;
        }
#endif
#ifdef Q_OS_LINUX
        if (option == QLatin1String("--read-only-mount")) {
            if (!mountReadOnly(path))
                return false;
            continue;
        }
        if (option == QLatin1String("--read-only-bind")) {
            if (!bindFolderReadOnly(path))
                return false;
            continue;
        }
        if (option == QLatin1String("--bind-mounted")) {
            if (!bindMountCopyOver(path))
                return false;
            continue;
        }
#endif
        Q_UNUSED(option);
        Q_UNUSED(path);
        return false; // not known, or not on this system
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    velmora::AddOptions options;
    if (!setUp(args.mid(3), args.at(1), options))
        return CannotSetUp;
    if (args.mid(3).contains(QLatin1String("--restore"))) {
        const velmora::RestoreOutcome restored = velmora::restoreVehicles(args.at(1), options);
        QTextStream(stdout) << int(restored.status) << ' ' << int(restored.write.failure) << '\t'
                            << restored.write.systemError;
        return restored.succeeded() ? 0 : 1;
    }
    const velmora::Selection selected(args.at(2).toULongLong());
    const velmora::AddOutcome outcome = velmora::addVehicles(args.at(1), selected, options);
#ifdef Q_OS_UNIX
    if (openFilesLimited)
        setrlimit(RLIMIT_NOFILE, &openFilesBefore);
#endif
    QTextStream(stdout) << int(outcome.status) << ' ' << int(outcome.write.failure) << '\t'
                        << outcome.write.systemError;
    return outcome.succeeded() ? 0 : 1;
}
