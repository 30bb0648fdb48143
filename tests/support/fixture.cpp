/*
 * Builds what the tests work on and check against: definitions files cut from one embedded
 * resource, the text an Add should produce, folder snapshots, command lines for the child program,
 * and PE headers. The text helpers pass whole byte arrays around, while the file helpers report
 * trouble as an empty array or false, so the caller has to check. VirtualStoreGame alone keeps
 * state: two paths that its constructor fills and its destructor clears away.
 */
#include "fixture.h"

#include "write/backuprecord.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtEndian>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velmora::testing {

namespace {

// 64 MiB; a file of exactly this size is still hashed, as snapshotOf compares with a plain
// greater-than.
constexpr qint64 LargestHashedFile = qint64(64) * 1024 * 1024;

// Streamed, so that a huge file costs no more memory than a small one.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gets a fixed word, so two snapshots of it still compare by size
    // and permissions.
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

QByteArray stockFixture()
{
    return readBytes(QStringLiteral(":/velmora-tests/default.ide"));
}

// Repeats a 63-byte comment line ahead of "objs" until the whole is at least minimumSize, so it
// overshoots by less than one line. With a stock of 1000 bytes and a minimum of 1100 two lines go
// in, giving 1126; a minimum below the stock's size returns the stock unchanged.
QByteArray stockShapedFile(qsizetype minimumSize)
{
    const QByteArray stock = stockFixture();
    const qsizetype insertAt = stock.indexOf("objs");
    const QByteArray filler = "# filler line of the grown file, without any vehicle id in it\r\n";
    QByteArray grown;
    grown.reserve(minimumSize + stock.size() + filler.size());
    grown.append(stock.left(insertAt));
    // grown already holds the head, so adding the tail still to come gives the final size.
    while (grown.size() + stock.size() - insertAt < minimumSize)
        grown.append(filler);
    grown.append(stock.mid(insertAt));
    return grown;
}

QString stockFileIn(const QString &dir, const QByteArray &content)
{
    const QString path = dir + QStringLiteral("/default.ide");
    writeBytes(path, content);
    return path;
}

QByteArray stockLine(const QByteArray &text, const VehicleEntry &entry)
{
    // The leading line break ties the key to a line's start, so a longer number ending in the same
    // digits does not match. A key on the very first line is not found for the same reason.
    const QByteArray start = "\n" + bytesOf(entry.key) + ",";
    const qsizetype from = text.indexOf(start);
    if (from < 0)
        return {};
    qsizetype end = from + 1;
    // Stops at either break character or at the end of the text, so a last line without a break is
    // returned whole.
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    return text.mid(from + 1, end - from - 1);
}

QByteArray expectedAfterAdd(QByteArray text, Selection selected)
{
    for (const VehicleEntry &entry : vehicleTable()) {
        if (!selected.test(static_cast<std::size_t>(entry.index)))
            continue;
        // Looked up afresh in the text as edited so far, so an earlier replacement of another
        // length cannot leave a stale offset. The entry's line must still be present.
        const QByteArray line = stockLine(text, entry);
        const qsizetype at = text.indexOf("\n" + line);
        // One past the match keeps the line break before it, and the break after it lies outside
        // the replaced span.
        text.replace(at + 1, line.size(), bytesOf(entry.replacementLine));
    }
    return text;
}

QByteArray bytesOf(std::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Bit n stands for table index n, and naming an index twice changes nothing.
Selection selectionOf(std::initializer_list<int> indices)
{
    Selection selection;
    for (int index : indices)
        selection.set(static_cast<std::size_t>(index));
    return selection;
}

Selection allEntries()
{
    return Selection().set();
}

QMap<QString, QByteArray> snapshotOf(const QString &dir)
{
    QMap<QString, QByteArray> entries;
    // Links to folders are listed but not entered, as FollowSymlinks is not given; System brings
    // in broken links, sockets and the like on Unix.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray state = QByteArray::number(int(info.permissions()), 16) + ' ';
        // Asked first, because isDir and isFile answer for a link's target and would hide the link
        // itself.
        if (info.isSymLink())
            state += "link to " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            state += "folder";
        else if (info.isFile() && info.size() > LargestHashedFile)
            // No program can set a change time back: as sure as a hash, without reading
            // hundreds of megabytes twice.
            state += "file " + QByteArray::number(info.size()) + " changed " +
                     QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch()) + ' ' +
                     QByteArray::number(info.lastModified().toMSecsSinceEpoch());
        else if (info.isFile())
            state += "file " + QByteArray::number(info.size()) + ' ' + hashOf(info.filePath());
        else
            state += "special";
        entries.insert(info.filePath(), state);
    }
    return entries;
}

QString addChildProgram()
{
#ifdef Q_OS_WIN
    const QLatin1String suffix(".exe");
#else
    const QLatin1String suffix("");
#endif
    // Looked for beside the running test program, so both must be built into the same folder.
    return QCoreApplication::applicationDirPath() + QLatin1String("/velmora-add-child") + suffix;
}

QStringList addChildArguments(const QString &path, Selection selected, const QStringList &options)
{
    // The selection travels as a decimal bit mask: indices 0 and 2 become "5".
    return QStringList{path, QString::number(selected.to_ulong())} + options;
}

QString childVerdict(AddOutcome::Status status, WriteFailure failure)
{
    // Both enums are given as their integer values, so the child must be built against the same
    // declarations.
    return QStringLiteral("%1 %2").arg(int(status)).arg(int(failure));
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

bool runProgram(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    // Two minutes at most; a program that could not start ends here too. On this path output is
    // left untouched, and QProcess's destructor kills what still runs.
    if (!process.waitForFinished(120000))
        return false;
    // Filled before the exit code is judged, so a failing program's output reaches the caller as
    // well.
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    // The status is checked first because a crashed program's exit code means nothing.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QTemporaryDir memoryBackedDir()
{
    // Z: is where Wine by default shows the Unix root, so the second name reaches the same memory
    // from a Windows build.
    for (const QString &folder : {QStringLiteral("/dev/shm"), QStringLiteral("Z:/dev/shm")}) {
        const QFileInfo memory(folder);
        if (memory.isDir() && memory.isWritable())
            return QTemporaryDir(folder + QStringLiteral("/velmora-test-XXXXXX"));
    }
    return QTemporaryDir();
}

// A missing, unopenable or empty file all give an empty array, so a caller who must tell them
// apart has to ask separately.
QByteArray readBytes(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {}; // a FIFO would block the test
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The folder must exist already, since opening creates the file but no folders; a short write
// counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool writeBackup(const QString &backup, const QByteArray &bytes)
{
    // The record goes first, and if it fails no backup is written. It is made from the bare file
    // name, not the full path.
    return writeBytes(recordPathOf(backup), recordOf(QFileInfo(backup).fileName(), bytes)) &&
           writeBytes(backup, bytes);
}

bool isRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

namespace {

template <typename Number> void putAt(QByteArray &bytes, qsizetype offset, Number number)
{
    // Grows the array with zeros just far enough: a quint32 at 0x3C ends at 0x40 and needs no
    // growth in a 0x40-byte array.
    if (bytes.size() < offset + qsizetype(sizeof(Number)))
        bytes.resize(offset + qsizetype(sizeof(Number)), '\0');
    qToLittleEndian(number, bytes.data() + offset);
}

} // namespace

// Places each field relative to newHeaderAt. With the default 0x80 the signature lies at 0x80, the
// optional header at 0x98, the entry point at 0xA8 and a PE32 image base at 0xB4.
QByteArray peHeader(quint32 addressOfEntryPoint, quint64 imageBase, quint16 magic,
                    quint32 newHeaderAt)
{
    QByteArray bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    putAt<quint32>(bytes, 0x3C, newHeaderAt);
    const qsizetype pe = qsizetype(newHeaderAt);
    bytes.resize(std::max<qsizetype>(bytes.size(), pe), '\0');
    // The array must reach pe before this, or there would be no position to replace at. The
    // explicit length keeps the two zero bytes, where a plain literal would end at the first.
    bytes.replace(pe, 4, QByteArray("PE\0\0", 4));
    putAt<quint16>(bytes, pe + 4, 0x14C); // Machine: i386
    putAt<quint16>(bytes, pe + 6, 4);     // NumberOfSections
    const bool plus = magic == 0x20B;
    putAt<quint16>(bytes, pe + 20, plus ? 0xF0 : 0xE0); // SizeOfOptionalHeader
    putAt<quint16>(bytes, pe + 22, 0x10F);              // Characteristics
    const qsizetype optional = pe + 24;
    putAt<quint16>(bytes, optional, magic);
    putAt<quint32>(bytes, optional + 4, 0x2A0000); // SizeOfCode
    putAt<quint32>(bytes, optional + 16, addressOfEntryPoint);
    putAt<quint32>(bytes, optional + 20, 0x1000); // BaseOfCode
    // PE32+ has an eight-byte image base at 24; PE32 keeps another field there and a four-byte
    // base at 28, so the value is cut to 32 bits.
    if (plus)
        putAt<quint64>(bytes, optional + 24, imageBase);
    else
        putAt<quint32>(bytes, optional + 28, quint32(imageBase));
    putAt<quint32>(bytes, optional + 32, 0x1000); // SectionAlignment
    putAt<quint32>(bytes, optional + 36, 0x1000); // FileAlignment
    // A minimum only: a header placed far enough in makes the result longer.
    bytes.resize(std::max<qsizetype>(bytes.size(), 0x400), '\0');
    return bytes;
}

QByteArray gameExeHeader(quint32 entryAddress)
{
    // The header stores an address relative to the image base: 0x667BF0 becomes 0x267BF0. An
    // address below 0x400000 would wrap around.
    return peHeader(entryAddress - 0x400000);
}

VirtualStoreGame::VirtualStoreGame(const QString &name)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString programFiles =
        QDir::fromNativeSeparators(environment.value(QStringLiteral("ProgramFiles")));
    const QString localAppData =
        QDir::fromNativeSeparators(environment.value(QStringLiteral("LOCALAPPDATA")));
    // Leaves both paths empty, which tells the destructor there is nothing to remove.
    if (programFiles.isEmpty() || localAppData.isEmpty()) {
        skipReason = QStringLiteral("this system names no Program Files or local application "
                                    "data folder");
        return;
    }
    // The process id keeps test programs running side by side out of each other's folders.
    const QString game = QStringLiteral("%1 %2").arg(name).arg(QCoreApplication::applicationPid());
    real = programFiles + '/' + game + "/data/default.ide";
    // VirtualStore mirrors the path without its drive.
    copy = localAppData + "/VirtualStore/" + programFiles.mid(3) + '/' + game + "/data/default.ide";
    if (!QDir().mkpath(QFileInfo(real).absolutePath()) || !writeBytes(real, stockFixture())) {
        skipReason = QStringLiteral("Program Files is not writable here, as on Windows without "
                                    "an administrator");
        return;
    }
    if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !writeBytes(copy, stockFixture()))
        skipReason = QStringLiteral("VirtualStore's copy could not be made");
}

VirtualStoreGame::~VirtualStoreGame()
{
    for (const QString &file : {real, copy}) {
        // An empty path must be skipped, as the folder worked out from it would have nothing to do
        // with the game. Otherwise one step up from data is the game's own folder, so all that was
        // made goes, even after a half-finished set-up.
        if (!file.isEmpty())
            QDir(QFileInfo(file).absolutePath() + "/..").removeRecursively();
    }
}

} // namespace velmora::testing
