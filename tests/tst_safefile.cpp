/*
 * Exercises the writing side of Velmora: how a file is locked, read, patched and replaced, and
 * what is reported when a step fails. Tests either call addVehicles, LockedFile or FolderLock
 * directly, with hooks that step in at a chosen instant, or start a child program whose exit code
 * and tab-separated output carry the verdict. Faults come from mounts, a FUSE mirror, strace,
 * limits on file handles and programs holding the file. A check usually covers the reported
 * reason, the bytes of the file and the folder's list of names, so that a refused write is seen to
 * leave nothing behind. Tests that need root, a certain system or a tool skip themselves where it
 * is lacking.
 */
#include "fixture.h"
#include "operations/addoperation.h"
#include "write/backuprecord.h"
#include "write/safefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace velmora;
using namespace velmora::testing;

namespace {

// What another program does to the file at path.
using Meddle = std::function<void(const QString &path)>;

// Replaces path by a new file, the way an editor's atomic save does.
void renameOver(const QString &path, const QByteArray &content)
{
    // A sibling of path, so both names are on one file system and the rename can replace in one
    // step.
    const QString other = path + QStringLiteral(".other");
    writeBytes(other, content);
    std::error_code refused;
    // The overload with an error code does not throw. A refused rename leaves path as it was, and
    // the caller's comparison of the bytes then shows it.
    std::filesystem::rename(std::filesystem::path(other.toStdWString()),
                            std::filesystem::path(path.toStdWString()), refused);
}

// The fixture with one letter changed: the length stays the same, so a check of the size alone
// cannot tell the two apart. The fixture must contain "car", since the index found is used
// unchecked.
QByteArray editedInPlace()
{
    // A copy of its own: QByteArray detaches on the write below, so the fixture's bytes stay as
    // they are.
    QByteArray edited = stockFixture();
    edited[edited.indexOf("car")] = 'C';
    return edited;
}

// Neither truncating nor replacing the file.
void overwriteInPlace(const QString &path, const QByteArray &content)
{
    // ReadWrite, unlike WriteOnly alone, does not truncate. Bytes beyond the new content would
    // therefore stay, which is why callers pass content as long as the file.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.write(content);
}

// An Add child that, holding the lock, stops before its rename until told to go on.
class PausedAdd {
public:
    // Returns true once the child has said "paused", at which point it holds the lock and the file
    // still has its old bytes. False means that it ended or was silent for 60 seconds.
    bool start(const QString &path, Selection selected)
    {
        child.start(addChildProgram(),
                    addChildArguments(path, selected, {QStringLiteral("--pause-before-replace")}));
        // The 60 seconds count anew for each piece of output, so they bound the silence and not
        // the whole run.
        while (child.waitForReadyRead(60000)) {
            if (child.readAllStandardOutput().contains("paused"))
                return true;
        }
        return false;
    }
    // Lets the paused child rename. True needs a normal end with exit code 0. On false the verdict
    // can still be read from child, as the test with a held file does.
    bool goOn()
    {
        // The line is what the child waits for; closing the channel after it sends the line off
        // and then gives the child the end of its input.
        child.write("\n");
        child.closeWriteChannel();
        return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
               child.exitCode() == 0;
    }
    void kill()
    {
        // Waiting for the end matters: the system drops the lock with the process, so a caller
        // going on earlier could still find it held.
        child.kill();
        child.waitForFinished(60000);
    }
    // Public so that a test can read what the child printed after goOn.
    QProcess child;
};

// A folder mirrored through slowfs.py whose every call takes a while, as a share or failing
// stick; why says what is lacking if it did not mount.
class SlowDrive {
public:
    // Delay and fault go to the script as they are, as text; an empty fault is left out. The
    // constructor does not fail the test itself: callers look at why and skip when it is not
    // empty.
    SlowDrive(const QString &source, const QString &delay, const QString &fault = {})
    {
#ifndef Q_OS_LINUX
        Q_UNUSED(source);
        Q_UNUSED(delay);
        Q_UNUSED(fault);
        why = QStringLiteral("the slow drive is a FUSE file system, Linux's");
#else
        const QString script = QFINDTESTDATA("support/slowfs.py");
        // The first reason that applies is kept. With one set the script is never started, and the
        // destructor finds nothing to unmount.
        if (!isRoot())
            why = QStringLiteral("mounting the slow drive needs root");
        else if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            why = QStringLiteral("no /dev/fuse here");
        else if (script.isEmpty())
            why = QStringLiteral("support/slowfs.py is not beside the test's source");
        if (!why.isEmpty())
            return;
        QStringList arguments{script, source, mountPoint.path(), delay};
        if (!fault.isEmpty())
            arguments << fault;
        // The script stays in the foreground as this process's child, so its state tells a failed
        // mount from one that is still coming.
        fs.start(QStringLiteral("/usr/bin/python3"), arguments);
        // The wait ends on a mount or on the script's end, so a script that gives up does not cost
        // the full 10 seconds. The second look at mounted() tells which of the two it was.
        if (!QTest::qWaitFor([this] { return mounted() || fs.state() == QProcess::NotRunning; },
                             10000) ||
            !mounted())
            why = QStringLiteral("slowfs.py did not mount (python3-fusepy missing?)");
#endif
    }
    ~SlowDrive()
    {
        // The mount must go before mountPoint is destroyed: QTemporaryDir deletes its folder with
        // all it holds, and through a live mirror that would reach the source's files. The lazy
        // form detaches it even while something still has a file open there.
        if (mounted())
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()});
        // The script is given 5 seconds to end by itself after the unmount and is killed after
        // that.
        if (fs.state() != QProcess::NotRunning && !fs.waitForFinished(5000))
            fs.kill();
        // Collects the process after a kill; if it has already ended, this returns at once.
        fs.waitForFinished();
    }
    // The mirror's folder. What is written here arrives in the source folder, which tests read
    // directly to see what the drive really holds.
    QString path() const
    {
        return mountPoint.path();
    }
    // Empty exactly when the drive is mounted and usable after construction.
    QString why;

private:
    bool mounted() const
    {
        // The spaces on both sides make it match a whole field of the mount table: /tmp/ab does
        // not count as /tmp/a. The name is encoded as the file system has it, since the table is
        // bytes.
        const QByteArray point = ' ' + QFile::encodeName(mountPoint.path()) + ' ';
        return readBytes(QStringLiteral("/proc/self/mounts")).contains(point);
    }
    // Declared before fs, so it is destroyed after it: the folder outlives the process that serves
    // it.
    QTemporaryDir mountPoint;
    QProcess fs;
};

#ifdef Q_OS_WIN
// The Unix path of a Windows one, under Wine; empty on Windows itself.
QString unixPathOf(const QString &path)
{
    using ToUnix = char *(CDECL *)(const wchar_t *);
    // Looked up at run time because only Wine's kernel32.dll exports it; on Windows the lookup
    // gives null. The detour through void * turns one function pointer type into another that is
    // not related to it.
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return {};
    // The string with native separators is a temporary that lives until the end of this statement,
    // so its UTF-16 pointer is valid throughout the call.
    char *name = toUnix(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
    if (!name)
        return {};
    const QString unix = QString::fromUtf8(name);
    // Wine allocates the name on the process heap and leaves it to the caller to free. The QString
    // above has its own copy by now.
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
}
#endif

// How the temporary folders of two Velmoras differ.
enum class Temporaries { OneEach, OneFull };

} // namespace

// Lets these types be columns of a test's data table, whose values are stored by their metatype.
// The macro specialises a Qt template and so has to stand outside the unnamed namespace.
// Temporaries and Meddle can still be named here, as that namespace is visible in the rest of the
// file.
Q_DECLARE_METATYPE(WriteFailure)
Q_DECLARE_METATYPE(Temporaries)
Q_DECLARE_METATYPE(FileAfter)
Q_DECLARE_METATYPE(AddOutcome::Status)
Q_DECLARE_METATYPE(Meddle)

class TestSafeFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests as private slots through the meta-object and runs them in this
    // order. A slot ending in _data fills the table for the slot of the same name, which then runs
    // once for each row.
    void errnoMeansWhatItSays_data();
    void errnoMeansWhatItSays();
    void windowsErrorMeansWhatItSays_data();
    void windowsErrorMeansWhatItSays();
    void changeAfterTheReadIsRefused_data();
    void changeAfterTheReadIsRefused();
    void changeInTheLastMomentIsGivenBack_data();
    void changeInTheLastMomentIsGivenBack();
    void keepsEveryModeBit_data();
    void keepsEveryModeBit();
    void setIdBitsSurviveTheOwnersAdd_data();
    void setIdBitsSurviveTheOwnersAdd();
    void longNamesArePatched_data();
    void longNamesArePatched();
    void mountPointIsTheSystemsHold();
    void outOfFileHandlesChangesNothing_data();
    void outOfFileHandlesChangesNothing();
    void failedFlushLeavesTheOldBytes();
    void twoAddsAtOnceBothLand_data();
    void twoAddsAtOnceBothLand();
    void failingDriveIsToldAsItIs_data();
    void failingDriveIsToldAsItIs();
    void oneLockWhateverTheTemporaryFolder_data();
    void oneLockWhateverTheTemporaryFolder();
    void lockHeldTooLongSaysBusy();
    void oneLockForWindowsAndLinux();
    void killedHolderDoesNotBlock();
    void newFileNeverReplacesOne();
    void fileHeldOpenSaysBusy();
    void fileHeldForAMomentIsWaitedFor_data();
    void fileHeldForAMomentIsWaitedFor();
    void aFifoIsNeverOpened();
    void lockIsTheOneTheNameGives_data();
    void lockIsTheOneTheNameGives();
    void driveThatPadsWithZerosIsCaught_data();
    void driveThatPadsWithZerosIsCaught();
    void driveFailingWhileTheCopyIsReadIsNamed_data();
    void driveFailingWhileTheCopyIsReadIsNamed();
    void driveDyingAtALookIsNamed_data();
    void driveDyingAtALookIsNamed();
    void leftoversAreRemovedUnderTheLock();
};

void TestSafeFile::errnoMeansWhatItSays_data()
{
#ifdef Q_OS_UNIX
    // Elsewhere the table stays without columns, and the test runs once without data, just to
    // skip.
    QTest::addColumn<int>("code");
    QTest::addColumn<WriteFailure>("failure");
    // Several codes share one reason where the player would be told the same thing. EPROTO stands
    // for the codes without a reason of their own, which must come out as Other and not as a wrong
    // guess.
    const std::pair<int, WriteFailure> table[] = {
        {EACCES, WriteFailure::NoPermission},
        {EPERM, WriteFailure::NoPermission},
        {ENOSPC, WriteFailure::NoSpace},
        {EDQUOT, WriteFailure::NoSpace},
        {EFBIG, WriteFailure::NoSpace},
        {EROFS, WriteFailure::ReadOnlyMedium},
        // No other program's hold on the file: the system's own, or a program running.
        {EBUSY, WriteFailure::SystemBusy},
        {ETXTBSY, WriteFailure::RunningProgram},
        {EILSEQ, WriteFailure::InvalidName},
        {EEXIST, WriteFailure::AlreadyExists},
        {ENOENT, WriteFailure::Gone},
        {ENOTDIR, WriteFailure::Gone},
        {EISDIR, WriteFailure::Gone},
        {ENAMETOOLONG, WriteFailure::NameTooLong},
        {EIO, WriteFailure::DiskError},
        {EMFILE, WriteFailure::TooManyFiles},
        {ENFILE, WriteFailure::TooManyFiles},
        {ENOTCONN, WriteFailure::DriveGone},
        {ECONNABORTED, WriteFailure::DriveGone},
        {ENODEV, WriteFailure::DriveGone},
        {ESHUTDOWN, WriteFailure::DriveGone},
        {ENXIO, WriteFailure::DriveGone},
        {ENOMEDIUM, WriteFailure::DriveGone},
        {ESTALE, WriteFailure::DriveGone},
        {ETIMEDOUT, WriteFailure::DriveGone},
        {EUCLEAN, WriteFailure::DiskError},
        {EBADMSG, WriteFailure::DiskError},
        {ENOMEM, WriteFailure::NoMemory},
        {EOPNOTSUPP, WriteFailure::NotSupported},
        {ENOSYS, WriteFailure::NotSupported},
        {ELOOP, WriteFailure::LinkLoop},
        {ENOLCK, WriteFailure::NoLock},
        {EPROTO, WriteFailure::Other},
    };
    // The system's text names the row. It goes in through "%s", so a percent sign in it could not
    // be taken for a format.
    for (const auto &[code, failure] : table)
        QTest::addRow("%s", strerror(code)) << code << failure;
#endif
}

void TestSafeFile::errnoMeansWhatItSays()
{
#ifndef Q_OS_UNIX
    QSKIP("errno values are the POSIX side; the Windows table is the test beside this one");
#else
    QFETCH(int, code);
    QFETCH(WriteFailure, failure);
    // The number is passed in as an argument, so errno itself does not have to be set, nor can a
    // call in between change it.
    QCOMPARE(failureOfErrno(code), failure);
#endif
}

void TestSafeFile::windowsErrorMeansWhatItSays_data()
{
    // The codes are plain numbers and not the macros of windows.h, so this table is built and
    // checked on every platform.
    QTest::addColumn<quint32>("code");
    QTest::addColumn<WriteFailure>("failure");
    // The first field only names the row. Codes 32, 33 and 1224 mean another program's hold on the
    // file and give Busy, while 170 gives SystemBusy. ERROR_BAD_ENVIRONMENT is the one that falls
    // through to Other.
    const std::tuple<const char *, quint32, WriteFailure> table[] = {
        {"ERROR_ACCESS_DENIED", 5, WriteFailure::NoPermission},
        {"ERROR_PRIVILEGE_NOT_HELD", 1314, WriteFailure::NoPermission},
        {"ERROR_DISK_FULL", 112, WriteFailure::NoSpace},
        {"ERROR_HANDLE_DISK_FULL", 39, WriteFailure::NoSpace},
        {"ERROR_DISK_QUOTA_EXCEEDED", 1295, WriteFailure::NoSpace},
        {"ERROR_FILE_TOO_LARGE", 223, WriteFailure::NoSpace},
        {"ERROR_WRITE_PROTECT", 19, WriteFailure::ReadOnlyMedium},
        {"ERROR_SHARING_VIOLATION", 32, WriteFailure::Busy},
        {"ERROR_LOCK_VIOLATION", 33, WriteFailure::Busy},
        {"ERROR_USER_MAPPED_FILE", 1224, WriteFailure::Busy},
        {"ERROR_BUSY", 170, WriteFailure::SystemBusy},
        {"ERROR_DELETE_PENDING", 303, WriteFailure::Gone},
        {"ERROR_INVALID_NAME", 123, WriteFailure::InvalidName},
        {"ERROR_BAD_PATHNAME", 161, WriteFailure::InvalidName},
        {"ERROR_FILE_EXISTS", 80, WriteFailure::AlreadyExists},
        {"ERROR_ALREADY_EXISTS", 183, WriteFailure::AlreadyExists},
        {"ERROR_NETWORK_ACCESS_DENIED", 65, WriteFailure::NoPermission},
        {"ERROR_NETNAME_DELETED", 64, WriteFailure::DriveGone},
        {"ERROR_BAD_NETPATH", 53, WriteFailure::DriveGone},
        {"ERROR_DEVICE_REMOVED", 1617, WriteFailure::DriveGone},
        {"ERROR_NO_MEDIA_IN_DRIVE", 1112, WriteFailure::DriveGone},
        {"ERROR_CRC", 23, WriteFailure::DiskError},
        {"ERROR_SECTOR_NOT_FOUND", 27, WriteFailure::DiskError},
        {"ERROR_WRITE_FAULT", 29, WriteFailure::DiskError},
        {"ERROR_READ_FAULT", 30, WriteFailure::DiskError},
        {"ERROR_GEN_FAILURE", 31, WriteFailure::DiskError},
        {"ERROR_DISK_CORRUPT", 1393, WriteFailure::DiskError},
        {"ERROR_NOT_ENOUGH_MEMORY", 8, WriteFailure::NoMemory},
        {"ERROR_NO_SYSTEM_RESOURCES", 1450, WriteFailure::NoMemory},
        {"ERROR_NOT_SUPPORTED", 50, WriteFailure::NotSupported},
        {"ERROR_INVALID_FUNCTION", 1, WriteFailure::NotSupported},
        {"ERROR_CANT_RESOLVE_FILENAME", 1921, WriteFailure::LinkLoop},
        {"ERROR_BAD_ENVIRONMENT", 10, WriteFailure::Other},
        {"ERROR_FILE_NOT_FOUND", 2, WriteFailure::Gone},
        {"ERROR_PATH_NOT_FOUND", 3, WriteFailure::Gone},
        {"ERROR_DIRECTORY", 267, WriteFailure::Gone},
        {"ERROR_FILENAME_EXCED_RANGE", 206, WriteFailure::NameTooLong},
        {"ERROR_IO_DEVICE", 1117, WriteFailure::DiskError},
        {"ERROR_DEVICE_NOT_CONNECTED", 1167, WriteFailure::DriveGone},
        {"ERROR_NOT_READY", 21, WriteFailure::DriveGone},
        {"ERROR_DEV_NOT_EXIST", 55, WriteFailure::DriveGone},
        {"ERROR_TOO_MANY_OPEN_FILES", 4, WriteFailure::TooManyFiles},
    };
    for (const auto &[name, code, failure] : table)
        QTest::newRow(name) << code << failure;
}

void TestSafeFile::windowsErrorMeansWhatItSays()
{
    QFETCH(quint32, code);
    QFETCH(WriteFailure, failure);
    QCOMPARE(failureOfWindowsError(code), failure);
}

// Another program's change while the Add holds the file in memory must not be overwritten.
void TestSafeFile::changeAfterTheReadIsRefused_data()
{
    // Each row is a change and the reason expected for it: ChangedMeanwhile while a file is still
    // there under the name, Gone when none is. The row with an editor's save writes the very same
    // bytes, so comparing the content alone would not refuse it.
    QTest::addColumn<Meddle>("meddle");
    QTest::addColumn<WriteFailure>("failure");

    // The easy case: the size differs as well as the bytes.
    QTest::newRow("a line appended") << Meddle([](const QString &path) {
        writeBytes(path, stockFixture() + "# added by another tool\r\n");
    }) << WriteFailure::ChangedMeanwhile;
    // The hard case: one letter differs, while size and modification time are as they were, so a
    // check of those two would let it through.
    QTest::newRow("one byte, same size and time") << Meddle([](const QString &path) {
        // Taken before the write, which sets a new time, and put back after it.
        const QDateTime modified = QFileInfo(path).lastModified();
        overwriteInPlace(path, editedInPlace());
        // Opened once more because setFileTime needs an open file. ReadWrite again keeps the
        // content.
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(modified, QFileDevice::FileModificationTime);
    }) << WriteFailure::ChangedMeanwhile;
    // No handle is kept between the read and the move, so Windows lets others replace or
    // delete it too.
    QTest::newRow("replaced by an editor's save")
        << Meddle([](const QString &path) { renameOver(path, stockFixture()); })
        << WriteFailure::ChangedMeanwhile;
    QTest::newRow("deleted") << Meddle([](const QString &path) { QFile::remove(path); })
                             << WriteFailure::Gone;
    // The file lives on under another name, and the Add must not follow it there nor put a new
    // file under the old name.
    QTest::newRow("moved away") << Meddle([](const QString &path) {
        QFile::rename(path, path + QStringLiteral(".moved"));
    }) << WriteFailure::Gone;
#ifndef Q_OS_WIN
    // A folder under the name counts as no file, as EISDIR does in the errno table above.
    QTest::newRow("a folder in its place") << Meddle([](const QString &path) {
        QFile::remove(path);
        QDir().mkdir(path);
    }) << WriteFailure::Gone;
#endif
}

void TestSafeFile::changeAfterTheReadIsRefused()
{
    QFETCH(Meddle, meddle);
    QFETCH(WriteFailure, failure);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // From here on the lock is held and the content is in memory. The object has to live until
    // replace has been called on it.
    Expected<LockedFile, Unheld> opened = LockedFile::open(path, DefaultLockWait);
    QVERIFY(opened);
    LockedFile &file = *opened;
    // Patched from the bytes in memory, before the change is made, so the new text knows nothing
    // of what the other program does.
    const PatchResult patch = patchDefinitions(file.content(), allEntries());
    // Without a change in the text there would be nothing to write, and the refusal below would
    // prove nothing.
    QVERIFY(patch.changed);

    // Falls between the read and the write, the gap that replace has to notice.
    meddle(path);
    // Taken after the change: the state to be kept is the other program's, not the one the test
    // began with.
    const auto theirs = snapshotOf(dir.path());

    QCOMPARE(file.replace(patch.text).failure, failure);
    // Covers the whole folder, so a temporary left behind fails this as surely as a changed file
    // does.
    QCOMPARE(snapshotOf(dir.path()), theirs);
}

// The same just before the rename, after every check: the other program's file is left.
void TestSafeFile::changeInTheLastMomentIsGivenBack_data()
{
    // Here the bytes that must survive are a column of their own, since the reason is
    // ChangedMeanwhile in every row.
    QTest::addColumn<Meddle>("meddle");
    QTest::addColumn<QByteArray>("theirs");

    const QByteArray appended = stockFixture() + "# added by another tool\r\n";
    // The length stays the same, so the change has to be found by content or time.
    QTest::newRow("edited in place")
        << Meddle([](const QString &path) { overwriteInPlace(path, editedInPlace()); })
        << editedInPlace();
    // Appending keeps the same file under the name, where the row after it puts another file
    // there.
    QTest::newRow("a line appended") << Meddle([](const QString &path) {
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write("# added by another tool\r\n");
    }) << appended;
    // The bytes are captured by value: the table keeps the function after this one has returned
    // and its locals are gone.
    QTest::newRow("replaced by an editor's save")
        << Meddle([appended](const QString &path) { renameOver(path, appended); }) << appended;
}

void TestSafeFile::changeInTheLastMomentIsGivenBack()
{
#ifdef Q_OS_WIN
    QSKIP("Windows cannot swap two names in one step, so the last instant before the move is "
          "not covered there (docs/writes.md says so)");
#endif
    QFETCH(Meddle, meddle);
    QFETCH(QByteArray, theirs);

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    AddOptions options;
    // Called from inside addVehicles, so capturing by reference is enough: path and meddle outlive
    // the call.
    options.hooks.beforeReplace = [&] { meddle(path); };

    const AddOutcome outcome = addVehicles(path, allEntries(), options);

    // The Add may already have swapped its own file in when it finds the change, so it is the
    // result that counts: not written, and the other program's bytes under the name.
    QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
    QCOMPARE(outcome.write.failure, WriteFailure::ChangedMeanwhile);
    QCOMPARE(readBytes(path), theirs);
    // The list has neither a backup nor a temporary: an Add that did not land leaves no trace in
    // the folder.
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("default.ide")});
}

void TestSafeFile::keepsEveryModeBit_data()
{
    // The first of the four octal digits holds the special bits: 4 is set-user-id, 2 set-group-id
    // and 1 sticky. The other three are the usual rights of owner, group and others.
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("givenToNobody");

    QTest::newRow("set-user-id 04755") << 04755u << false;
    QTest::newRow("set-group-id 02664") << 02664u << false;
    QTest::newRow("sticky 01644") << 01644u << false;
    QTest::newRow("plain 0640") << 0640u << false;
    // A file of another owner: the replacement is a new file made by root, so owner and group have
    // to be carried over along with the mode.
    QTest::newRow("set-user-id, owned by nobody") << 04755u << true;
}

void TestSafeFile::keepsEveryModeBit()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no mode bits beyond the read-only attribute, which keepsPermissions "
          "covers");
#else
    QFETCH(uint, mode);
    QFETCH(bool, givenToNobody);
    if (givenToNobody && !isRoot())
        QSKIP("only root can give a file to another user");

    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const QByteArray name = QFile::encodeName(path);
    if (givenToNobody)
        QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    // After chown, not before it: a change of owner can clear the set-id bits, and the test would
    // then begin with a mode other than the row's.
    QCOMPARE(chmod(name.constData(), mode), 0);
    QVERIFY(addVehicles(path, allEntries()).succeeded());

    struct stat after {};
    QCOMPARE(stat(name.constData(), &after), 0);
    // The mask drops the file type from st_mode: a regular file with 04755 reads as 0104755, and
    // 04755 is left to compare.
    QCOMPARE(uint(after.st_mode & 07777), mode);
    if (givenToNobody)
        QCOMPARE(after.st_uid, uid_t(65534));
    // Shows that the file was really replaced, so the mode is not right merely because nothing was
    // written.
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), allEntries()));
#endif
}

void TestSafeFile::setIdBitsSurviveTheOwnersAdd_data()
{
    QTest::addColumn<uint>("mode");
    QTest::newRow("set-user-id 4755") << 04755u;
    QTest::newRow("set-group-id 2775") << 02775u;
    QTest::newRow("both 6755") << 06755u;
}

// As the owner, not root: the kernel clears set-id bits on such a process's writes, so they
// must be set after.
void TestSafeFile::setIdBitsSurviveTheOwnersAdd()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no set-id bits");
#else
    QFETCH(uint, mode);
    if (!isRoot())
        QSKIP("making a file nobody's and dropping to nobody needs root");
    QTemporaryDir dir;
    // A folder of its own inside the temporary one, so that it can be given to nobody while the
    // test keeps the outer one.
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = stockFileIn(folder);
    const QByteArray name = QFile::encodeName(path);
    // The folder changes hands too: the Add makes new files beside the path, which takes the right
    // to write in the folder and not just to the file.
    QCOMPARE(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    QCOMPARE(chown(name.constData(), 65534, 65534), 0);
    // Again after chown, which could clear the bits under test.
    QCOMPARE(chmod(name.constData(), mode), 0);
    // QTemporaryDir makes its folder for the owner alone. Others need the execute bit on it to
    // reach the data folder inside; they still cannot list it.
    QVERIFY(
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther));

    QProcess child;
    child.start(addChildProgram(),
                addChildArguments(path, allEntries(), {QStringLiteral("--as-nobody")}));
    QVERIFY(child.waitForFinished(60000));
    // Exit code 4 is the child's word that the system refused the setup asked for, so it is looked
    // at before any other code is taken as a failure.
    if (child.exitCode() == 4)
        QSKIP("this system does not let the child drop to nobody");
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());

    struct stat after {};
    QCOMPARE(stat(name.constData(), &after), 0);
    QCOMPARE(uint(after.st_mode & 07777), mode);
    // The new file belongs to nobody, which shows that the child did the work without root's
    // rights.
    QCOMPARE(after.st_uid, uid_t(65534));
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), allEntries()));
#endif
}

// The temporary's name does not grow with the file's: a name is patched while its backup's
// (12 bytes longer) fits, and beyond that the Add says why.
void TestSafeFile::longNamesArePatched_data()
{
    // The usual limit is 255 for one name. 239 letters and .ide make 243, and with .velmora.bak
    // 255, which just fits; 246 and 4 make 250, and the backup would need 262. The Cyrillic letter
    // takes two bytes in UTF-8: 119 times 2 and 4 make 242, and 254 with the backup's ending.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("patched");
    QTest::newRow("243 bytes") << QString(239, QLatin1Char('d')) + QStringLiteral(".ide") << true;
    QTest::newRow("250 bytes, no room for the backup's name")
        << QString(246, QLatin1Char('d')) + QStringLiteral(".ide") << false;
#ifdef Q_OS_UNIX
    // Windows counts a name in UTF-16 units, Linux in bytes.
    QTest::newRow("Cyrillic, 242 bytes")
        << QString(119, QChar(0x0434)) + QStringLiteral(".ide") << true;
#endif
}

void TestSafeFile::longNamesArePatched()
{
    QFETCH(QString, name);
    QFETCH(bool, patched);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeBytes(path, stockFixture()));
    const AddOutcome outcome = addVehicles(path, allEntries());

    if (patched) {
        // The file's own name does not limit the Add here, although a temporary named after it
        // with a longer ending would not fit.
        QVERIFY2(outcome.succeeded(), qPrintable(outcome.write.systemError));
        QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), allEntries()));
        // No record in the list: .sha256 is 7 more, so 243 + 12 + 7 = 262 does not fit. The Add
        // goes through with the backup alone.
        QCOMPARE(entriesOf(dir.path()), (QStringList{name, name + QStringLiteral(".velmora.bak")}));
    } else {
        QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
        // It is the backup that failed, and without one the file is not touched, although its own
        // name would have been fine.
        QVERIFY(outcome.backupNotWritten);
        QCOMPARE(outcome.write.failure, WriteFailure::NameTooLong);
        QCOMPARE(readBytes(path), stockFixture());
        QCOMPARE(entriesOf(dir.path()), QStringList{name});
    }
}

// A bind-mounted file (as some mod managers make) cannot be renamed over: the system's hold,
// not another program's.
void TestSafeFile::mountPointIsTheSystemsHold()
{
#ifndef Q_OS_LINUX
    QSKIP("bind mounts are Linux's");
#else
    if (!isRoot())
        QSKIP("a bind mount needs root");
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const auto before = snapshotOf(dir.path());

    QProcess child;
    // The child makes the bind mount in a mount namespace of its own, so the mount ends with the
    // child and this process sees the plain file throughout.
    child.start(addChildProgram(),
                addChildArguments(path, allEntries(), {QStringLiteral("--bind-mounted")}));
    QVERIFY(child.waitForFinished(60000));
    if (child.exitCode() == 4)
        QSKIP("this system does not allow the child a mount namespace");
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    // The child prints its verdict first, then a tab and what the system said. Field 0 is the
    // verdict.
    QCOMPARE(said.section(QLatin1Char('\t'), 0, 0),
             childVerdict(AddOutcome::Status::NotWritten, WriteFailure::SystemBusy));
    QCOMPARE(said.section(QLatin1Char('\t'), 1), QString()); // none of the system's words
    // Also shows that a backup made on the way to the refused rename does not stay.
    QCOMPARE(snapshotOf(dir.path()), before);
#endif
}

void TestSafeFile::outOfFileHandlesChangesNothing_data()
{
    // How many more files the child may open when the Add begins, passed on as text for its
    // command line.
    QTest::addColumn<QString>("left");
    QTest::newRow("none for the lock") << QStringLiteral("0");
    // The lock takes the only handle, so the failure comes at the next step, with the lock held.
    QTest::newRow("one for the lock, none for the read") << QStringLiteral("1");
}

// Out of file handles, the Add says why and changes nothing.
void TestSafeFile::outOfFileHandlesChangesNothing()
{
#ifndef Q_OS_UNIX
    QSKIP("a limit on open files is a POSIX facility");
#else
    QFETCH(QString, left);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    const auto before = snapshotOf(dir.path());

    QProcess child;
    child.start(addChildProgram(),
                addChildArguments(path, allEntries(), {QStringLiteral("--files-left"), left}));
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Code 1 after a normal end is a refusal the child reported, as opposed to a crash or a setup
    // that the system did not allow.
    QCOMPARE(child.exitCode(), 1);
    // Named as such, never as a file that is not there.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0),
             childVerdict(AddOutcome::Status::NotWritten, WriteFailure::TooManyFiles));
    // With one handle left the lock was taken and has to be given up again without a trace.
    QCOMPARE(snapshotOf(dir.path()), before);
#endif
}

// Storage full at write-back only (thin storage, a pulled stick: ext4 over a full tmpfs): no
// rename, and after a remount the old bytes and nothing of ours.
void TestSafeFile::failedFlushLeavesTheOldBytes()
{
#ifndef Q_OS_LINUX
    QSKIP("loop devices and ext4 are Linux's");
#else
    if (!isRoot())
        QSKIP("mounting a loop device needs root");
    // Holds two mount points: the store, a small tmpfs, and the disk, an ext4 whose image is a
    // file in that store.
    QTemporaryDir base;
    const QString store = base.filePath(QStringLiteral("store"));
    const QString disk = base.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(store) && QDir().mkpath(disk));
    // 24 MiB, more than the 16 MiB of the image, so the image alone does not fill it. The filler
    // file further down does.
    if (!runProgram("mount", {"-t", "tmpfs", "-o", "size=24m", "velmora-store", store}))
        QSKIP("this system does not allow mounting a tmpfs");
    // Filled in by losetup later on. Cleanup refers to it, so it sees the name once there is one.
    QByteArray device;
    // Undoes the setup on every way out, also when a check fails and returns early. The order is
    // the reverse of the setup: the disk lies on the loop device, and that on the image in the
    // store. Being declared after base, it runs before the temporary folder is deleted.
    struct Cleanup {
        ~Cleanup()
        {
            runProgram("umount", {disk});
            // Empty while no loop device has been set up, and then there is nothing to detach.
            if (!device.isEmpty())
                runProgram("losetup", {"-d", QString::fromLocal8Bit(device)});
            runProgram("umount", {store});
        }
        const QString &store, &disk;
        QByteArray &device;
    } cleanup{store, disk, device};

    const QString image = store + QStringLiteral("/image");
    // The image is sparse: ext4 sees 16 MiB, while the store gives up space only for blocks that
    // have been written. That gap is what lets a write succeed and its flush fail.
    QVERIFY(runProgram("truncate", {"-s", "16M", image}));
    // The file system's own blocks written now, so only new data finds the store full.
    QVERIFY(runProgram("mkfs.ext4",
                       {"-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image}));
    if (!runProgram("losetup", {"-f", "--show", image}, &device))
        QSKIP("no loop device is free here");
    QVERIFY(runProgram("mount", {QString::fromLocal8Bit(device), disk}));

    // 1 MiB, so the patched copy needs about that much in new blocks, which the full store cannot
    // supply.
    const QByteArray old = stockShapedFile(1024 * 1024);
    const QString path = stockFileIn(disk, old);
    // Puts the old bytes into the image while the store still has room. Without it they too could
    // be waiting for write-back when the space runs out.
    QVERIFY(runProgram("sync", {}));
    runProgram("dd",
               {"if=/dev/zero", "of=" + store + "/fill", "bs=1M"}); // fails when full, as meant

    QProcess child;
    child.start(addChildProgram(), addChildArguments(path, allEntries()));
    QVERIFY(child.waitForFinished(60000));
    // The lack shows when the copy is flushed. An Add that renamed without flushing first would
    // report success here and lose the file.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0),
             childVerdict(AddOutcome::Status::NotWritten, WriteFailure::NoSpace));

    // Unmounting drops what is cached, so the bytes compared below are those that reached the
    // image.
    QVERIFY(runProgram("umount", {disk}));
    // A journal left to replay is written even by a read-only mount: room for it first. A mount
    // namespace another test makes meanwhile keeps the file system mounted until it ends.
    QVERIFY(QFile::remove(store + QStringLiteral("/fill")));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return runProgram("mount", {"-o", "ro", QString::fromLocal8Bit(device), disk});
        },
        30000));
    QCOMPARE(readBytes(path), old);
    // lost+found is made by mkfs.ext4 itself. Neither a backup nor a temporary stands beside the
    // file.
    QCOMPARE(entriesOf(disk),
             (QStringList{QStringLiteral("default.ide"), QStringLiteral("lost+found")}));
#endif
}

// Two Adds of different vehicles at once: the second waits and patches the first's result.
void TestSafeFile::twoAddsAtOnceBothLand_data()
{
    // Whether two Adds really collide is up to chance, so the small file gets many pairs. The
    // large one keeps each child busy for longer, and fewer pairs do.
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("pairs");
    QTest::newRow("stock size") << qsizetype(70 * 1024) << 40;
    QTest::newRow("64 MiB") << qsizetype(64) * 1024 * 1024 << 6;
}

void TestSafeFile::twoAddsAtOnceBothLand()
{
    QFETCH(qsizetype, size);
    QFETCH(int, pairs);

    // Six pairs of Adds of 64 MiB, with their backups and flushed copies.
    const QTemporaryDir dir = memoryBackedDir();
    QVERIFY(dir.isValid());
    const QByteArray old = stockShapedFile(size);
    // One expected result for both orders: whichever child comes first, the file must end up with
    // both vehicles in it.
    const QByteArray both = expectedAfterAdd(old, selectionOf({0, 2}));
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    for (int pair = 0; pair < pairs; ++pair) {
        // Each pair begins with the stock bytes again, or the second pair would find both vehicles
        // already there.
        QVERIFY(writeBytes(path, old));
        // Two processes and not two threads, as two running Velmoras would be, so the lock has to
        // hold between processes.
        QProcess stretch, bus;
        stretch.start(addChildProgram(), addChildArguments(path, selectionOf({0})));
        bus.start(addChildProgram(), addChildArguments(path, selectionOf({2})));
        // The order of waiting does not matter: both are running already, and both must report
        // success.
        for (QProcess *child : {&stretch, &bus}) {
            QVERIFY(child->waitForFinished(120000));
            QVERIFY2(child->exitCode() == 0, child->readAllStandardOutput().constData());
        }
        QVERIFY2(readBytes(path) == both, qPrintable(QStringLiteral("pair %1").arg(pair)));
        // Made once, by whichever came first, from the file as it was.
        QVERIFY(readBytes(path + QStringLiteral(".velmora.bak")) == old);
        // Checks the backup against these bytes and its record, so two Adds at once must not have
        // left a record that belongs to something else.
        QCOMPARE(checkCopy(backupPathOf(path), old), CopyCheck::Whole);
        // Backup and record go before the next pair. A backup that is already there is kept, so
        // without this the later pairs would not test its making.
        QVERIFY(QFile::remove(path + QStringLiteral(".velmora.bak")));
        QVERIFY(QFile::remove(recordPathOf(backupPathOf(path))));
    }
    // After all the pairs no lock file or temporary has piled up.
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("default.ide")});
}

void TestSafeFile::failingDriveIsToldAsItIs_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<AddOutcome::Status>("status");
    QTest::addColumn<FileAfter>("file");
    // The rename has happened, so the vehicles are in and the status is Added. The outcome still
    // carries the failure, because the folder's entry may not have reached the drive.
    QTest::newRow("the folder's flush fails after the rename")
        << QStringLiteral("folder-flush") << AddOutcome::Status::Added << FileAfter::Replaced;
    // The worst case for the player: neither the old file nor the new one is under the name, and
    // the outcome has to say Missing and not Unchanged.
    QTest::newRow("the rename removes the file, then fails")
        << QStringLiteral("rename") << AddOutcome::Status::NotWritten << FileAfter::Missing;
}

// A drive failing with EIO from the rename on: the outcome says what a look finds there;
// the backup brings a gone file back, and the temporary with the new bytes stays.
void TestSafeFile::failingDriveIsToldAsItIs()
{
#ifndef Q_OS_LINUX
    QSKIP("the failing drive is a FUSE file system, Linux's");
#else
    QFETCH(QString, fault);
    QFETCH(AddOutcome::Status, status);
    QFETCH(FileAfter, file);
    QTemporaryDir source;
    const QByteArray old = stockFixture();
    const QByteArray added = expectedAfterAdd(old, allEntries());
    // Written to the source folder directly, so the fault in the mirror cannot touch the setup.
    QVERIFY(writeBytes(source.filePath(QStringLiteral("default.ide")), old));
    // Made before: the backup's own rename and flush would fail as well.
    QVERIFY(writeBackup(source.filePath(QStringLiteral("default.ide.velmora.bak")), old));
    SlowDrive drive(source.path(), QStringLiteral("0"), fault);
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString path = drive.path() + QStringLiteral("/default.ide");

    const AddOutcome outcome = addVehicles(path, allEntries());

    QCOMPARE(outcome.status, status);
    // The same reason in both rows. Status and file tell them apart, so a caller has to look at
    // all three.
    QCOMPARE(outcome.write.failure, WriteFailure::DiskError);
    QCOMPARE(outcome.write.file, file);
    // The lock's file may stay where the drive failed: the next Velmora takes it.
    const QStringList left =
        QDir(source.path())
            .entryList({QStringLiteral(".velmora-????????")}, QDir::Hidden | QDir::Files);
    // The pattern for left asks for eight characters after the hyphen, so it finds temporaries but
    // not .velmora-lock, which has four.
    if (file == FileAfter::Replaced) {
        QCOMPARE(readBytes(path), added);
        QCOMPARE(left, QStringList());
        return;
    }
    QVERIFY(!QFileInfo::exists(source.filePath(QStringLiteral("default.ide"))));
    QVERIFY2(left.size() == 1, qPrintable(left.join(u' ')));
    // The leftover is whole and not a partial copy, so the patched text could be had from it as
    // well as the old text from the backup.
    QCOMPARE(readBytes(source.filePath(left.constFirst())), added);
    // Once the drive is well again (here: its folder, not through the mirror).
    const QString healthy = source.filePath(QStringLiteral("default.ide"));
    // BroughtBack is for a file that was not there: the restore makes it anew from the backup.
    QCOMPARE(restoreVehicles(healthy).status, RestoreOutcome::Status::BroughtBack);
    QCOMPARE(readBytes(healthy), old);
    // The restore copies the backup and does not move it, so it can serve again.
    QCOMPARE(readBytes(backupPathOf(healthy)), old);
#endif
}

void TestSafeFile::oneLockWhateverTheTemporaryFolder_data()
{
    QTest::addColumn<Temporaries>("temporaries");
    QTest::newRow("a temporary folder each") << Temporaries::OneEach;
    QTest::newRow("one full temporary folder") << Temporaries::OneFull;
}

// Two Velmoras on a slow drive take turns whatever their temporary folders (a Windows one
// under Wine and a Linux one each have their own): every vehicle said added is there.
void TestSafeFile::oneLockWhateverTheTemporaryFolder()
{
#ifndef Q_OS_LINUX
    QSKIP("the slow drive and the full temporary folder (a tmpfs) are Linux's");
#else
    QFETCH(Temporaries, temporaries);
    QTemporaryDir source;
    const QByteArray old = stockFixture();
    QVERIFY(writeBytes(source.filePath(QStringLiteral("default.ide")), old));
    // 0.02 seconds for every call stretches an Add, so two children started one after the other
    // overlap for certain steps that would otherwise take an instant.
    SlowDrive drive(source.path(), QStringLiteral("0.02"));
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString path = drive.path() + QStringLiteral("/default.ide");

    QTemporaryDir first, second;
    QStringList folders{first.path(), second.path()};
    // Declared after the two folders and so destroyed before them, which unmounts the tmpfs before
    // its folder is deleted. With an empty point, as in the row with a folder each, it does
    // nothing.
    struct Unmount {
        ~Unmount()
        {
            if (!point.isEmpty())
                runProgram("umount", {point});
        }
        QString point;
    } full;
    if (temporaries == Temporaries::OneFull) {
        if (!runProgram("mount", {"-t", "tmpfs", "-o", "size=64k", "velmora-full", first.path()}))
            QSKIP("this system does not allow mounting a tmpfs");
        // Set only once the mount has worked, so a skip above does not unmount something that is
        // not there.
        full.point = first.path();
        runProgram("dd", {"if=/dev/zero", "of=" + first.path() + "/fill", "bs=4k"}); // to full
        // Both children share the full folder: a lock or a temporary that had to be written there
        // would fail for lack of space.
        folders = {first.path(), first.path()};
    }
    const Selection selections[] = {selectionOf({0}), selectionOf({2})};
    QProcess children[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All three names are set, since TMPDIR is what Unix programs look at, and TMP and TEMP
        // are what Windows ones do.
        for (const char *name : {"TMPDIR", "TMP", "TEMP"})
            environment.insert(QLatin1String(name), folders[i]);
        // Replaces the child's whole environment, which is why it was built from the system's and
        // not from an empty one.
        children[i].setProcessEnvironment(environment);
        children[i].start(addChildProgram(), addChildArguments(path, selections[i]));
    }
    Selection added;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(children[i].waitForFinished(120000));
        const QByteArray said = children[i].readAllStandardOutput();
        // Compares the beginning only, as a tab and further words may follow the verdict. A child
        // that reports anything else has its words logged, and the comparison below then fails
        // with them in view.
        if (said.startsWith(childVerdict(AddOutcome::Status::Added).toUtf8()))
            added |= selections[i];
        else
            qInfo("%s", said.constData());
    }
    // The second waited for the first and patched its result.
    QCOMPARE(added, selectionOf({0, 2}));
    QCOMPARE(readBytes(path), expectedAfterAdd(old, added));
    // The backup holds the bytes from before both Adds. The second must not replace it by a copy
    // of the first one's result.
    QCOMPARE(readBytes(backupPathOf(path)), old);
    // Read in the source folder: neither the lock's file nor a temporary is left beside the file,
    // its backup and the record.
    QCOMPARE(entriesOf(source.path()), (QStringList{"default.ide", "default.ide.velmora.bak",
                                                    "default.ide.velmora.bak.sha256"}));
#endif
}

void TestSafeFile::lockHeldTooLongSaysBusy()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    PausedAdd first;
    // From here the first Add holds the lock and has not renamed, so the file still has the stock
    // bytes.
    QVERIFY(first.start(path, selectionOf({0})));
    AddOptions briefly;
    // Far shorter than the first child will hold the lock, which is until goOn, so the wait is
    // bound to run out.
    briefly.lockWait = std::chrono::milliseconds(300);
    const AddOutcome outcome = addVehicles(path, selectionOf({2}), briefly);

    QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
    QCOMPARE(outcome.write.failure, WriteFailure::Busy);
    QCOMPARE(readBytes(path), stockFixture());
    // The refused Add must not have disturbed the holder: the first one finishes as usual, and its
    // vehicle alone is in the file.
    QVERIFY(first.goOn());
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0})));
}

// A Windows Velmora under Wine and a Linux one each wait for the other's lock: Wine makes
// LockFileEx an fcntl lock on the same file.
void TestSafeFile::oneLockForWindowsAndLinux()
{
#ifndef Q_OS_WIN
    QSKIP("run by the Windows build under Wine, which starts the Linux one");
#else
    const QString linuxChild = qEnvironmentVariable("VELMORA_LINUX_ADD_CHILD");
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // The same file under the name that a Linux program can open; both sides must meet on one lock
    // file in one folder.
    const QString unixPath = unixPathOf(path);
    if (unixPath.isEmpty())
        QSKIP("not under Wine: no Linux Velmora runs beside this one");
    // Wine maps its Z: drive to the root of the Unix file system by default, so the prefix makes
    // the Linux path one that can be looked up from here.
    if (linuxChild.isEmpty() || !QFileInfo::exists(QStringLiteral("Z:") + linuxChild))
        QSKIP("VELMORA_LINUX_ADD_CHILD names no Linux build's velmora-add-child "
              "(scripts/test-windows.sh sets it)");
    // Wine's pipes do not reach a Linux program: files in the test's folder, by a shell.
    const QString shell = QStringLiteral("Z:\\bin\\sh");
    // Keeps the processes alive to the end of the test. They are held by pointer because a
    // QProcess can be neither copied nor moved when the vector grows.
    std::vector<std::unique_ptr<QProcess>> children;
    // Starts the Linux child through a shell. The file called name in the test's folder stands for
    // its input, and name.out takes its output. With paused, the shell sends a newline once the
    // file exists; otherwise the child gets an empty input.
    const auto run = [&](const QString &name, const QStringList &arguments, bool paused) {
        const QString input = paused
                                  ? QStringLiteral("while [ ! -e $f ]; do sleep 0.05; done; echo")
                                  : QStringLiteral("true");
        auto &process = *children.emplace_back(std::make_unique<QProcess>());
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // After the script come $0, which is sh, then $1 and $2, the signal file and the child
        // program. Once shift 2 has dropped those, "$@" passes the child's own arguments on, each
        // one whole even with spaces in it.
        process.start(
            shell,
            QStringList{
                QStringLiteral("-c"),
                QStringLiteral("f=$1; p=$2; shift 2; (%1) | $p \"$@\" > $f.out 2>&1").arg(input),
                QStringLiteral("sh"), unixPathOf(dir.filePath(name)), linuxChild} +
                arguments);
    };
    // Polls the output file, since the end of the shell says nothing about when the child paused.
    // A file that is not there yet simply does not contain the words.
    const auto said = [&](const QString &name, const QByteArray &what) {
        return QTest::qWaitFor(
            [&] { return readBytes(dir.filePath(name + QStringLiteral(".out"))).contains(what); },
            60000);
    };

    // Linux holds it: this Velmora waits, and then patches its result.
    run(QStringLiteral("holding"),
        addChildArguments(unixPath, selectionOf({0}), {QStringLiteral("--pause-before-replace")}),
        true);
    QVERIFY2(said(QStringLiteral("holding"), "paused"),
             qPrintable(children.front()->errorString() + dir.filePath("holding") + " " +
                        unixPathOf(dir.filePath(QStringLiteral("holding")))));
    AddOptions briefly;
    briefly.lockWait = std::chrono::milliseconds(500);
    QCOMPARE(addVehicles(path, selectionOf({2}), briefly).write.failure, WriteFailure::Busy);
    QCOMPARE(readBytes(path), stockFixture());
    // Makes the file the shell is waiting for, which releases the paused child. What is in it does
    // not matter.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("holding")), "go on"));
    // Waits for the verdict, so the Add below begins when the Linux child has done its rename.
    QVERIFY(said(QStringLiteral("holding"), childVerdict(AddOutcome::Status::Added).toUtf8()));
    QVERIFY(addVehicles(path, selectionOf({2}), briefly).succeeded());
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 2})));

    // This system's Velmora holds it: the Linux one waits.
    PausedAdd windows;
    QVERIFY(windows.start(path, selectionOf({1})));
    // The same the other way round, with a wait of 500 milliseconds so that the Linux child gives
    // up while the lock is still held here.
    run(QStringLiteral("waiting"),
        addChildArguments(unixPath, selectionOf({3}),
                          {QStringLiteral("--lock-wait"), QStringLiteral("500")}),
        false);
    QVERIFY(said(QStringLiteral("waiting"),
                 childVerdict(AddOutcome::Status::NotWritten, WriteFailure::Busy).toUtf8()));
    QVERIFY(windows.goOn());
    // Vehicle 3 is not in it: the Linux child was refused and must not have written.
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({0, 1, 2})));
    // The lock's file is removed by its last holder, whichever system it ran on.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral(".velmora-lock"))));
#endif
}

// A Velmora killed while it held the file leaves no lock behind.
void TestSafeFile::killedHolderDoesNotBlock()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    PausedAdd killed;
    QVERIFY(killed.start(path, selectionOf({0})));
    // The child gets no chance to clean up, so what frees the lock is the system ending the
    // process.
    killed.kill();
    AddOptions briefly;
    // Bounded, so a lock that outlived its holder would fail the Add as busy instead of being
    // waited for.
    briefly.lockWait = std::chrono::milliseconds(1000);
    QVERIFY(addVehicles(path, selectionOf({2}), briefly).succeeded());
    // Without vehicle 0: the first child was killed before its rename, and its half-done work must
    // not show.
    QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), selectionOf({2})));
}

// What a killed Velmora leaves where files cannot be unnamed (exFAT, FAT32, shares) goes
// with the next under the lock, and nothing else; nothing lands in the temporary folder.
void TestSafeFile::leftoversAreRemovedUnderTheLock()
{
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // Names of the form a temporary has: the prefix and eight characters.
    const QStringList stale{QStringLiteral(".velmora-a1b2c3d4"),
                            QStringLiteral(".velmora-zzzzzzzz")};
    // Near misses that have to stay: one has five characters after the hyphen, and the other has
    // the pattern in the middle of its name and not at the start.
    const QStringList others{QStringLiteral(".velmora-short"),
                             QStringLiteral("notes.velmora-a1b2c3d4")};
    for (const QString &name : stale + others)
        QVERIFY(writeBytes(dir.filePath(name), "left behind"));
    // Of the test's own: others' Velmoras come and go in the shared one.
    QTemporaryDir temporaryFolder;
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        qputenv(name, QFile::encodeName(temporaryFolder.path()));
    // Makes sure that the new folder is in use. If it were not, finding it empty at the end would
    // prove nothing.
    QCOMPARE(QDir::tempPath(), QFileInfo(temporaryFolder.path()).canonicalFilePath());
    QVERIFY(addVehicles(path, selectionOf({0})).succeeded());
    // More Adds, each in a folder of its own. These folders are made in the temporary folder as
    // well, but go at the end of each round, so anything left there would be a file of the Add's.
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir another;
        QVERIFY(addVehicles(stockFileIn(another.path()), selectionOf({2})).succeeded());
    }

    QStringList expected =
        QStringList{QStringLiteral("default.ide"), QStringLiteral("default.ide.velmora.bak"),
                    QStringLiteral("default.ide.velmora.bak.sha256")} +
        others;
    // Both lists are sorted the same way, so the comparison does not hang on the order in which a
    // folder is listed.
    expected.sort();
    QStringList now = entriesOf(dir.path());
    now.sort();
    QCOMPARE(now, expected);
    QCOMPARE(entriesOf(temporaryFolder.path()), QStringList());
    for (const char *name : {"TMPDIR", "TMP", "TEMP"})
        qunsetenv(name);
}

void TestSafeFile::newFileNeverReplacesOne()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.bak"));
    // The name is free here, so this is the case that must work; the refusal below is then due to
    // the file in the way.
    QVERIFY(createNewFile(fresh, "new bytes").succeeded());
    QCOMPARE(readBytes(fresh), QByteArray("new bytes"));

    const QString existing = stockFileIn(dir.path());
    // The existing file must win even though the caller may write to it. Backups rest on this: a
    // later one must not take the place of the first.
    QVERIFY(!createNewFile(existing, "other bytes").succeeded());
    QCOMPARE(readBytes(existing), stockFixture());
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{QStringLiteral("default.ide"), QStringLiteral("fresh.bak")}));
}

// Held open for reading only (as editors and the game do), Windows refuses the move over it:
// the file is busy, not a matter of rights, and nothing of the Add stays.
void TestSafeFile::fileHeldOpenSaysBusy()
{
#ifndef Q_OS_WIN
    QSKIP("POSIX systems rename over a file that is open; only Windows refuses");
#else
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    // Sharing for reading alone: the Add can still open and read the file, but no one can write,
    // delete or replace it while this handle is open. So the failure comes at the move and not at
    // the read.
    const HANDLE held = CreateFileW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);
    const AddOutcome outcome = addVehicles(path, allEntries());
    // Closed before the checks: a failing check returns at once, and an open handle would keep the
    // temporary folder from being deleted.
    CloseHandle(held);

    QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
    QCOMPARE(outcome.write.failure, WriteFailure::Busy);
    QCOMPARE(readBytes(path), stockFixture());
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("default.ide")});
#endif
}

// As Windows' scanner and indexer hold a file a moment, from the instant the Add replaces it.
void TestSafeFile::fileHeldForAMomentIsWaitedFor_data()
{
    // The two rows enclose how long the Add keeps trying: more than 0.8 seconds and less than 6.
    QTest::addColumn<int>("heldFor"); // milliseconds
    QTest::addColumn<bool>("patched");
    QTest::newRow("held 0.8 s, as a scanner does") << 800 << true;
    QTest::newRow("held 6 s") << 6000 << false;
}

void TestSafeFile::fileHeldForAMomentIsWaitedFor()
{
#ifndef Q_OS_WIN
    QSKIP("POSIX systems rename over a file that is open; only Windows refuses");
#else
    QFETCH(int, heldFor);
    QFETCH(bool, patched);
    QTemporaryDir dir;
    const QString path = stockFileIn(dir.path());
    PausedAdd add;
    // Paused with the read and its checks behind it, so the hold that follows can only meet the
    // replacement.
    QVERIFY(add.start(path, allEntries()));
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-hold-child.exe"),
                 {QDir::toNativeSeparators(path), QString::number(heldFor)});
    // The Add must not go on before the holder has the file open, or it could replace the file
    // before there is any hold.
    QVERIFY(holder.waitForReadyRead(60000));
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

    // Kept and not checked here, since in the long row the child is meant to fail.
    const bool added = add.goOn();
    const QString verdict =
        QString::fromUtf8(add.child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0);
    // The holder has to let go before the file is read and the folder listed, and before that
    // folder is deleted.
    QVERIFY(holder.waitForFinished(60000));
    QCOMPARE(holder.exitCode(), 0);
    if (patched) {
        QVERIFY2(added, qPrintable(verdict));
        QCOMPARE(readBytes(path), expectedAfterAdd(stockFixture(), allEntries()));
        QCOMPARE(
            entriesOf(dir.path()),
            (QStringList{QStringLiteral("default.ide"), QStringLiteral("default.ide.velmora.bak"),
                         QStringLiteral("default.ide.velmora.bak.sha256")}));
    } else {
        QCOMPARE(verdict, childVerdict(AddOutcome::Status::NotWritten, WriteFailure::Busy));
        QCOMPARE(readBytes(path), stockFixture());
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("default.ide")});
    }
#endif
}

// Opening a FIFO the player typed would release the program waiting at it (and, to read,
// hang the window): neither the look nor an Add opens it.
void TestSafeFile::aFifoIsNeverOpened()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows has no FIFOs in its file system");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    std::atomic<bool> released = false;
    // Opening a FIFO for writing blocks until someone opens it for reading. So released turns true
    // as soon as anything reads from it, which makes this thread the detector.
    std::thread waiting([&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        released = true;
        if (fd >= 0)
            ::close(fd);
    });

    QVERIFY(!readWholeFile(path));
    const Expected<LockedFile, Unheld> file = LockedFile::open(path, DefaultLockWait);
    QVERIFY(!file);
    // Refused and not Busy: waiting longer would not turn a FIFO into a file, so there is no point
    // in trying again.
    QCOMPARE(file.error().kind, Unheld::Kind::Refused);
    QCOMPARE(file.error().why.failure, WriteFailure::NotRegularFile);
    QCOMPARE(addVehicles(path, allEntries()).write.failure, WriteFailure::NotRegularFile);
    // Gives the thread time to wake and set the flag, in case one of the calls above did open the
    // FIFO.
    QThread::msleep(200);
    QVERIFY(!released);

    // Let it go: a reader of the test's own.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    // Joined before the reader is closed: the writer's open returns because a reader is there. The
    // reader itself opened without blocking, so neither side could wait for the other for good.
    waiting.join();
    ::close(reader);
    QVERIFY(released);
#endif
}

void TestSafeFile::lockIsTheOneTheNameGives_data()
{
    QTest::addColumn<bool>("removed"); // else renamed away
    QTest::newRow("renamed away between the open and the lock") << false;
    QTest::newRow("removed between the open and the lock") << true;
}

// The lock's file replaced between its open and its lock (its last holder removed it): the
// lock is on the file the name gives, so no other Velmora takes one too.
void TestSafeFile::lockIsTheOneTheNameGives()
{
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral(".velmora-lock"));
    bool swapped = false;
    ReplaceHooks hooks;
    // Called between the open of the lock's file and the lock on it, the gap in which the last
    // holder may remove the file.
    hooks.lockOpened = [&] {
        // Swaps the file on the first call and leaves it alone after that. Otherwise each new
        // attempt would find the name changed again, until the wait ran out.
        if (std::exchange(swapped, true))
            return;
        if (removed)
            QFile::remove(lock);
        else
            QFile::rename(lock, lock + QStringLiteral(".old"));
    };
    // In an optional, so that the lock can be let go in the middle of the test by destroying it.
    std::optional<Expected<FolderLock, Unheld>> first =
        FolderLock::take(dir.path(), std::chrono::milliseconds(3000), hooks);
    // The star looks into the optional; what is checked is whether the lock was taken.
    QVERIFY(*first);
    // Without the swap the test would pass for any lock at all.
    QVERIFY(swapped);
    // No wait at all. If the first lock were on the file that was moved or removed, this call
    // would make a new file under the name and lock that, and both would believe they are alone.
    const Expected<FolderLock, Unheld> second =
        FolderLock::take(dir.path(), std::chrono::milliseconds(0));
    QVERIFY(!second);
    QCOMPARE(second.error().kind, Unheld::Kind::Busy);
    // Destroying the lock releases it, and the next line takes it at once, so the refusal above
    // came from this holder.
    first.reset();
    QVERIFY(FolderLock::take(dir.path(), std::chrono::milliseconds(0)));
}

void TestSafeFile::driveThatPadsWithZerosIsCaught_data()
{
    QTest::addColumn<bool>("backupThere");
    QTest::newRow("the backup made now") << false;
    QTest::newRow("the backup there from before") << true;
}

// Zeros after the first KiB, as a FAT drive that lost a write leaves it: read back, neither
// padded backup nor padded file is put in place, and the file is said unchanged.
void TestSafeFile::driveThatPadsWithZerosIsCaught()
{
    QFETCH(bool, backupThere);
    QTemporaryDir source;
    const QByteArray old = stockFixture();
    const QString real = source.filePath(QStringLiteral("default.ide"));
    QVERIFY(writeBytes(real, old));
    // Written as plain bytes and past the mirror, so this backup is whole and has no record beside
    // it.
    if (backupThere)
        QVERIFY(writeBytes(backupPathOf(real), old));
    SlowDrive drive(source.path(), QStringLiteral("0"), QStringLiteral("zero-tail"));
    if (!drive.why.isEmpty())
        QSKIP(qPrintable(drive.why));
    const QString path = drive.path() + QStringLiteral("/default.ide");

    const AddOutcome outcome = addVehicles(path, allEntries());

    QCOMPARE(outcome.status, AddOutcome::Status::NotWritten);
    // With a whole backup there already, the step that makes one is passed, and it is the copy of
    // the file itself that is caught. Without one, the padded backup stops the Add earlier.
    QCOMPARE(outcome.backupNotWritten, !backupThere);
    QCOMPARE(outcome.write.failure,
             backupThere ? WriteFailure::DiskError : WriteFailure::BackupMismatch);
    QCOMPARE(outcome.write.file, FileAfter::Unchanged);
    // Read from the source folder and not through the mirror, so these are the bytes that the
    // drive really holds.
    QCOMPARE(readBytes(real), old);
    const QStringList ours = backupThere ? QStringList{"default.ide", "default.ide.velmora.bak"}
                                         : QStringList{"default.ide"};
    // Removed while held, the lock's file keeps a hidden driver's name until it is closed.
    const auto left = [&] {
        QStringList names = QDir(source.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral(".velmora-lock")); // the next Velmora takes it
        return names;
    };
    // Tries again for up to 5 seconds, as names that are still held may take a moment to go.
    QTRY_COMPARE_WITH_TIMEOUT(left(), ours, 5000);
}

void TestSafeFile::driveFailingWhileTheCopyIsReadIsNamed_data()
{
    QTest::addColumn<QString>("read");      // the backup, or its record
    QTest::addColumn<QString>("error");     // what the drive answers that read with
    QTest::addColumn<bool>("gone");         // the file removed before the restore
    QTest::addColumn<WriteFailure>("told"); // the reason the report gives
    // Two things to read, with the file there or gone, and two errors for each: eight rows.
    for (const char *read : {"backup", "record"}) {
        for (const bool gone : {false, true}) {
            const char *where = gone ? "the file gone" : "the file there";
            QTest::addRow("the %s, EIO, %s", read, where)
                << QString::fromLatin1(read) << "EIO" << gone << WriteFailure::DiskError;
            QTest::addRow("the %s, the driver gone, %s", read, where)
                << QString::fromLatin1(read) << "ENOTCONN" << gone << WriteFailure::DriveGone;
        }
    }
}

// Failed reads of the copy or its record (strace) are the drive's failure, never a damaged
// copy, so the player keeps it; nothing changes.
void TestSafeFile::driveFailingWhileTheCopyIsReadIsNamed()
{
#ifndef Q_OS_LINUX
    QSKIP("strace's fault injection is Linux's");
#else
    QFETCH(QString, read);
    QFETCH(QString, error);
    QFETCH(bool, gone);
    QFETCH(WriteFailure, told);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    const QString backup = backupPathOf(path);
    QVERIFY(writeBackup(backup, stockFixture()));
    // With the file gone, a wrong answer would be tempting: the restore has nothing to compare and
    // might blame the copy for not being usable.
    if (!gone)
        QVERIFY(writeBytes(path, expectedAfterAdd(stockFixture(), allEntries())));
    const auto before = snapshotOf(dir.path());

    QProcess child;
    // The -P option limits the fault to the one path, so the child's other reads work. -f follows
    // its threads and processes, and -o keeps strace's own lines out of the way.
    child.start(strace, QStringList{"-f", "-qq", "-o", "/dev/null", "-P",
                                    read == QLatin1String("backup") ? backup : recordPathOf(backup),
                                    "-e", QStringLiteral("inject=read:error=%1").arg(error)} +
                            QStringList{addChildProgram()} +
                            addChildArguments(path, Selection(), {QStringLiteral("--restore")}));
    QVERIFY(child.waitForFinished(60000));
    // A restore's verdict is two numbers with a space between, the status and the reason.
    // BackupUnread has to be told apart from a copy that was read and found damaged.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0),
             QStringLiteral("%1 %2").arg(int(RestoreOutcome::Status::BackupUnread)).arg(int(told)));
    // In the rows with the file gone this also means that no file was put there from a copy that
    // could not be read.
    QCOMPARE(snapshotOf(dir.path()), before);
#endif
}

void TestSafeFile::driveDyingAtALookIsNamed_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("an Add") << false;
    QTest::newRow("a restore") << true;
}

// Every Nth look by name failing with ECONNABORTED, as an aborted FUSE driver answers: never
// a file not there; the operation lands or names the drive, and the file is whole.
void TestSafeFile::driveDyingAtALookIsNamed()
{
#ifndef Q_OS_LINUX
    QSKIP("strace's fault injection is Linux's");
#else
    QFETCH(bool, restore);
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.ide"));
    const QByteArray stock = stockFixture();
    const QByteArray added = expectedAfterAdd(stock, allEntries());
    // In the same folder that run clears, so it holds the calls of the latest run and has to be
    // read before the next.
    const QString log = dir.filePath(QStringLiteral("looks"));
    // One whole operation on a fresh folder, with strace watching the looks at path. Returns the
    // verdict. Clearing first matters, since a run that landed would leave the next with nothing
    // to do.
    const auto run = [&](const QStringList &fault) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // A restore begins with the patched file and the stock backup, an Add with the stock file.
        writeBytes(path, restore ? added : stock);
        if (restore)
            writeBytes(backupPathOf(path), stock);
        QProcess child;
        child.start(
            strace,
            QStringList{"-f", "-qq", "-P", path, "-e", "trace=statx,newfstatat", "-o", log} +
                fault + QStringList{addChildProgram()} +
                addChildArguments(path, allEntries(),
                                  restore ? QStringList{"--restore"} : QStringList()));
        child.waitForFinished(60000);
        return QString::fromUtf8(child.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0);
    };
    // The run without a fault has to succeed. Its log then gives the number of looks to go through
    // below.
    QCOMPARE(run({}), QStringLiteral("0 0"));
    // Read right away: the next run deletes the folder and this log with it.
    const QByteArray looks = readBytes(log);
    const int notFound =
        restore ? int(RestoreOutcome::Status::FileNotFound) : int(AddOutcome::Status::FileNotFound);
    // Which of the two calls a look ends up as depends on the library that makes it, so both are
    // gone through.
    for (const QString &call : {QStringLiteral("statx"), QStringLiteral("newfstatat")}) {
        // With -f every line begins with a process number and a space, so the space and the
        // bracket pick out the call by its full name.
        const int count = int(looks.count(' ' + call.toLatin1() + '('));
        // With none found the loop would not run, and the test would pass without having tried
        // anything.
        QVERIFY(count > 0);
        for (int n = 1; n <= count; ++n) {
            // when=n makes the nth call fail and lets the others through. With a count of 3 there
            // are three runs, failing the first, the second and the third look in turn.
            const QString verdict = run(
                {"-e", QStringLiteral("inject=%1:error=ECONNABORTED:when=%2").arg(call).arg(n)});
            const QString at = QStringLiteral("%1 %2: %3").arg(call).arg(n).arg(verdict);
            // The space after the number keeps a status such as 1 from matching a verdict that
            // begins with 10.
            QVERIFY2(!verdict.startsWith(QString::number(notFound) + QLatin1Char(' ')),
                     qPrintable(at));
            // Either the operation got past the failed look and landed, or its reason is the
            // drive. Any other reason would mislead the player.
            QVERIFY2(verdict == QLatin1String("0 0") ||
                         verdict.endsWith(QLatin1Char(' ') +
                                          QString::number(int(WriteFailure::DriveGone))),
                     qPrintable(at));
            // Read after strace has ended, so without a fault. Both the old and the new bytes are
            // allowed, as the look may have failed before or after the rename, but nothing in
            // between.
            const QByteArray now = readBytes(path);
            QVERIFY2(now == stock || now == added, qPrintable(at));
        }
    }
#endif
}

// Gives the tests a QCoreApplication and no GUI, which is enough for QProcess and for
// applicationDirPath. The include after it brings in the meta-object code, needed here because the
// class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
