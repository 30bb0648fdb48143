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

// Each name as spelt where it is there, else in any case; a folder is listed once, only where a
// spelling differs, and each step found once (the dat files name many files in few folders).
class GameFiles {
public:
    explicit GameFiles(const QString &folder) : folder(QDir::fromNativeSeparators(folder)) {}

    // relative: names by either slash, "." and ".." as the system reads them; the last of the
    // kind asked, the rest folders. Empty where there is none; nothing is opened.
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

// None for anything but a readable regular file, whose type is looked at before the open: a
// FIFO's writer is never released, a device never read.
std::optional<QByteArray> readFileStart(const QString &path, qint64 limit);
// The same for a path GameFiles::find has just found a regular file: its look is not repeated.
std::optional<QByteArray> readFoundFile(const QString &path, qint64 limit);

} // namespace velmora
