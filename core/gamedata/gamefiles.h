#pragma once

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// A game's files as its Windows file system finds them, for every part of
// Velmora that looks at one by the name the game or a tool gives it.

enum class EntryKind { Any, File, Folder };

// One name of a folder's listing, and its kind where the listing tells it
// (Any: a link, or a drive that does not say).
struct ListedEntry {
    QString name;
    EntryKind kind = EntryKind::Any;
};
// Every name in folder, hidden ones included, in the order the system
// gives them; none where it cannot be listed.
QList<ListedEntry> listFolder(const QString &folder);

// Paths under a folder, each name as spelt where it is there, else in any
// case; each folder listed once, and only where a spelling differs, and
// each step found once (the dat files name many files in a few folders).
class GameFiles {
public:
    explicit GameFiles(const QString &folder) : folder(QDir::fromNativeSeparators(folder)) {}

    // The entry at relative (one name or several, either slash, "." and
    // ".." as the system reads them), its last name of the kind asked, the
    // ones before it folders; empty where there is none. Nothing is opened.
    QString find(const QString &relative, EntryKind kind = EntryKind::Any);
    // The same with every name as the folder's listing spells it (Windows
    // finds any spelling by the name alone), for paths a player is shown.
    QString findAsListed(const QString &relative, EntryKind kind = EntryKind::Any);

private:
    QString find(const QString &relative, EntryKind kind, bool asListed);
    QString entryIn(const QString &path, const QString &part, EntryKind kind, bool asListed);

    QString folder;
    QHash<QString, QList<ListedEntry>> listings;
    QHash<QString, QString> folders; // each folder step as written, and what it found
};

// One name in folder, in any case: GameFiles(folder).find(name, kind).
QString entryInAnyCase(const QString &folder, const QString &name, EntryKind kind);

// At most limit bytes from the start of a regular file, all of a smaller
// one; nothing where path names no regular file or it cannot be read. The
// type is looked at before the file is opened: a FIFO's writer is never
// released, a device never read.
std::optional<QByteArray> readFileStart(const QString &path, qint64 limit);

} // namespace velmora
