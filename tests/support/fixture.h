#pragma once

#include "operations/addoperation.h"

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>

namespace velmora::testing {

// The committed stock-shaped definitions file: CR LF line ends, a CP1251
// comment, every key's line exactly its span long, other vehicles around them.
QByteArray stockFixture();

// The stock fixture, grown to at least minimumSize bytes by comment lines
// that hold no digits (so no key), placed before the vehicle lines so that
// every key search runs through them.
QByteArray stockShapedFile(qsizetype minimumSize);

// Writes content as default.ide in dir and returns its path.
QString stockFileIn(const QString &dir, const QByteArray &content = stockFixture());

// The fixture's own line for an entry, line break excluded.
QByteArray stockLine(const QByteArray &text, const VehicleEntry &entry);

// What the text must become: each selected entry's stock line swapped for its
// replacement, found as a whole line rather than by the patcher's search.
QByteArray expectedAfterAdd(QByteArray text, Selection selected);

// A table field as bytes.
QByteArray bytesOf(std::string_view s);

Selection selectionOf(std::initializer_list<int> indices);
Selection allEntries();

// Everything under dir that a failed Add must leave alone: every entry's
// name, kind, permissions and content (size and hash) or link target.
QMap<QString, QByteArray> snapshotOf(const QString &dir);

// The program that runs one Add in a child process (see addchild.cpp), and
// its arguments for one Add.
QString addChildProgram();
QStringList addChildArguments(const QString &path, Selection selected,
                              const QStringList &options = {});

// What the child prints for an outcome, before its tab and the system's text.
QString childVerdict(AddOutcome::Status status, WriteFailure failure = WriteFailure::None);

// Every name in dir, hidden ones included: what an Add may leave beside a file.
QStringList entriesOf(const QString &dir);

// A program run for the set-up of a real device (mkfs, losetup, mount);
// whether it exited 0. Its trimmed standard output goes to output if given.
bool runProgram(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

// A temporary folder in memory where the system has one (Linux's /dev/shm,
// which Wine shows as Z:/dev/shm), else the usual one: for tests that write
// the same large file over and over, which would otherwise write gigabytes
// to the disk at every run. What a killed or racing process leaves there is
// what it leaves on a disk.
QTemporaryDir memoryBackedDir();

QByteArray readBytes(const QString &path);
bool writeBytes(const QString &path, const QByteArray &bytes);
// A backup as an Add leaves it: the copy, and its record beside it.
bool writeBackup(const QString &backup, const QByteArray &bytes);

// A game under Program Files whose file an old program once edited, and
// Windows' copy of it in VirtualStore, which is what the game then reads;
// both hold the stock file, and both go with this. Where the system has no
// such folders, or Program Files cannot be written (Windows without an
// administrator), skipReason says why and nothing is made.
class VirtualStoreGame {
public:
    explicit VirtualStoreGame(const QString &name);
    ~VirtualStoreGame();
    VirtualStoreGame(const VirtualStoreGame &) = delete;
    VirtualStoreGame &operator=(const VirtualStoreGame &) = delete;

    QString real;
    QString copy;
    QString skipReason;
};

// Whether the tests run with root's rights, which read and write whatever
// the permission bits say: a permission case then needs the child as nobody.
// Never on Windows.
bool isRoot();

// The first bytes of a Windows program as a linker writes them: a DOS
// header whose e_lfanew is newHeaderAt, then "PE\0\0", a file header for
// x86 and an optional header of magic's kind (0x10B PE32, 0x20B PE32+)
// with that AddressOfEntryPoint and ImageBase, padded to 0x400 bytes.
QByteArray peHeader(quint32 addressOfEntryPoint, quint64 imageBase = 0x400000,
                    quint16 magic = 0x10B, quint32 newHeaderAt = 0x80);

// A gta-vc.exe's header whose entry point, with the image at 0x400000, is
// entryAddress (0x667BF0 for 1.0, ...).
QByteArray gameExeHeader(quint32 entryAddress);

} // namespace velmora::testing

Q_DECLARE_METATYPE(velmora::Selection)
