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

// Grown by digit-free comment lines (no key) before the vehicle lines, so every key
// search runs through them.
QByteArray stockShapedFile(qsizetype minimumSize);

// Writes content as default.ide in dir and returns its path.
QString stockFileIn(const QString &dir, const QByteArray &content = stockFixture());

// The fixture's own line for an entry, line break excluded.
QByteArray stockLine(const QByteArray &text, const VehicleEntry &entry);

// Found as whole lines rather than by the patcher's search, so it checks that search.
QByteArray expectedAfterAdd(QByteArray text, Selection selected);

// A table field as bytes.
QByteArray bytesOf(std::string_view s);

Selection selectionOf(std::initializer_list<int> indices);
Selection allEntries();

// Everything under dir that a failed Add must leave alone: every entry's
// name, kind, permissions and content (size and hash) or link target.
QMap<QString, QByteArray> snapshotOf(const QString &dir);

// The Add child (addchild.cpp) and its arguments.
QString addChildProgram();
QStringList addChildArguments(const QString &path, Selection selected,
                              const QStringList &options = {});

// What the child prints for an outcome, before its tab and the system's text.
QString childVerdict(AddOutcome::Status status, WriteFailure failure = WriteFailure::None);

// Every name in dir, hidden ones included: what an Add may leave beside a file.
QStringList entriesOf(const QString &dir);

// For a real device's set-up (mkfs, losetup, mount): whether it exited 0.
bool runProgram(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

// In /dev/shm where there is one (under Wine too), so rewriting a large file does not
// write gigabytes to the disk each run; a killed process leaves there what it leaves on disk.
QTemporaryDir memoryBackedDir();

QByteArray readBytes(const QString &path);
bool writeBytes(const QString &path, const QByteArray &bytes);
// A backup as an Add leaves it: the copy, and its record beside it.
bool writeBackup(const QString &backup, const QByteArray &bytes);

// A game under Program Files and Windows' VirtualStore copy of its file, which the game
// then reads; skipReason says why where they cannot be made (no administrator).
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

// Root ignores permission bits: a permission case then needs the child as nobody (never on
// Windows).
bool isRoot();

// A Windows program's first 0x400 bytes as a linker writes them: DOS header, "PE\0\0",
// x86 file header and a PE32 (0x10B) or PE32+ (0x20B) optional header.
QByteArray peHeader(quint32 addressOfEntryPoint, quint64 imageBase = 0x400000,
                    quint16 magic = 0x10B, quint32 newHeaderAt = 0x80);

// entryAddress with the image at 0x400000 (0x667BF0 for 1.0, ...).
QByteArray gameExeHeader(quint32 entryAddress);

} // namespace velmora::testing

Q_DECLARE_METATYPE(velmora::Selection)
