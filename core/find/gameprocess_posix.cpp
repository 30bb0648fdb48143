// The running game on Linux: the processes in /proc.
#include "find/gameprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

// Plain system calls, not QFile and QDir: the look reads every process's
// files, and Qt's own checks of each would cost more than the reads.
QByteArray readProcFile(int proc, const QByteArray &path)
{
    const int descriptor = ::openat(proc, path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got <= 0)
            break;
        content.append(buffer, got);
        // The name, a line, and the first argument are all that is looked at.
        if (content.endsWith('\n') || content.contains('\0'))
            break;
    }
    ::close(descriptor);
    return content;
}

// Empty where the link cannot be read; gone where it names nothing at all,
// as a kernel's thread has no program.
QByteArray linkTarget(int proc, const QByteArray &path, bool &gone)
{
    char target[4096];
    const ssize_t length = ::readlinkat(proc, path.constData(), target, sizeof target);
    gone = length < 0 && errno == ENOENT;
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

// The fields of a process's stat after its name, which is in parentheses
// and may itself hold ") ": its state first, its flags seventh.
QList<QByteArray> fieldsAfterName(const QByteArray &stat)
{
    const qsizetype nameEnd = stat.lastIndexOf(") ");
    return nameEnd < 0 ? QList<QByteArray>() : stat.mid(nameEnd + 2).split(' ');
}

// The game: its program or kernel name is the game's, or under Wine its first
// argument is; a launcher or viewer given the game later on is not.
bool processIsGame(int proc, const QByteArray &folder)
{
    bool noProgram = false;
    const QByteArray program = linkTarget(proc, folder + "/exe", noProgram);
    if (namesGame(QFile::decodeName(program)))
        return true;
    // A kernel's thread, a process ended meanwhile, or a zombie (an exited
    // game never reaped): no game.
    if (noProgram)
        return false;
    // Only Wine's loader gives a process the game's name or first argument
    // while running another program: the rest are told by their program alone.
    if (!program.isEmpty() && !program.mid(program.lastIndexOf('/') + 1).startsWith("wine"))
        return false;
    // The kernel's name (at most 15 bytes, gta-vc.exe fits). Another user's
    // program, unread, may be a zombie that keeps only its name: its state says.
    const QByteArray name = readProcFile(proc, folder + "/comm").trimmed();
    if (namesGame(QString::fromLocal8Bit(name))) {
        if (!program.isEmpty())
            return true;
        const QList<QByteArray> state = fieldsAfterName(readProcFile(proc, folder + "/stat"));
        return state.value(0) != "Z" && state.value(0) != "X";
    }
    // Unread, the program is told by its kernel name, by the same rule.
    if (program.isEmpty() && !name.startsWith("wine"))
        return false;
    const QByteArray arguments = readProcFile(proc, folder + "/cmdline");
    return namesGame(QString::fromLocal8Bit(arguments.left(arguments.indexOf('\0'))));
}

// The kernel's threads, most of the processes: kthreadd's children, in one
// read. Only where pid 2 is kthreadd: in a pid namespace it may be the game's parent.
QList<qint64> kernelThreads(int proc)
{
    constexpr qulonglong KernelThreadFlag = 0x00200000; // PF_KTHREAD
    const QList<QByteArray> fields = fieldsAfterName(readProcFile(proc, "2/stat"));
    bool numeric = false;
    const qulonglong flags = fields.value(6).toULongLong(&numeric);
    if (!numeric || !(flags & KernelThreadFlag))
        return {};
    // One line of ids, each followed by a space: read to its end.
    QList<qint64> ids;
    for (const QByteArray &id : readProcFile(proc, "2/task/2/children").split(' ')) {
        if (const qint64 value = id.trimmed().toLongLong(&numeric); numeric)
            ids << value;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

QList<qint64> gameProcessIds()
{
    QList<qint64> ids;
    const qint64 self = QCoreApplication::applicationPid();
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return ids;
    // Each process's files named from the folder already open: the kernel
    // walks no more of the path than the process's own part.
    const int folder = ::dirfd(proc);
    const QList<qint64> kernel = kernelThreads(folder);
    while (const dirent *entry = ::readdir(proc)) {
        bool numeric = false;
        const QByteArray name(entry->d_name);
        const qint64 id = name.toLongLong(&numeric);
        if (numeric && id != self && !std::binary_search(kernel.begin(), kernel.end(), id) &&
            processIsGame(folder, name))
            ids << id;
    }
    ::closedir(proc);
    return ids;
}

} // namespace velmora
