/*
 * Resolves a relative path against a folder one name at a time, taking each name as spelt or,
 * failing that, in another case. The public lookups share one walk: it carries the path found so
 * far from step to step and asks for a folder at each name but the last, which must be of the
 * caller's kind. Listings and folder steps already looked up stay in the object, so later lookups
 * reuse them and do not see what changes on disk meanwhile.
 */
#include "gamedata/gamefiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velmora {

namespace {

QString inFolder(const QString &folder, const QString &name)
{
    // A root such as "/" or "C:/" already ends in a slash and must not get a second.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isKind(const QFileInfo &info, EntryKind kind)
{
    switch (kind) {
    case EntryKind::File:
        return info.isFile();
    case EntryKind::Folder:
        return info.isDir();
    case EntryKind::Any:
        break;
    }
    return info.exists();
}

bool isKind(const QString &path, EntryKind kind)
{
    return isKind(QFileInfo(path), kind);
}

// A listed entry's kind from the listing, looked up only where it does not say.
bool isKind(const QString &folder, const ListedEntry &entry, EntryKind kind)
{
    // QFileInfo follows a link, so a link to a folder counts as a folder.
    if (entry.kind == EntryKind::Any)
        return isKind(inFolder(folder, entry.name), kind);
    return kind == EntryKind::Any || kind == entry.kind;
}

} // namespace

QString GameFiles::find(const QString &relative, EntryKind kind)
{
    return find(relative, kind, false);
}

QString GameFiles::findAsListed(const QString &relative, EntryKind kind)
{
    return find(relative, kind, true);
}

QString GameFiles::find(const QString &relative, EntryKind kind, bool asListed)
{
    if (folder.isEmpty())
        return {}; // not the current folder
    QString path = folder;
    const QStringList parts = QString(relative)
                                  .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const QString &part = parts[p];
        if (part == QLatin1String("."))
            continue;
        // Goes to the parent by the path's text alone, which may lead above the starting folder.
        if (part == QLatin1String("..")) {
            path = QFileInfo(path).absolutePath();
            continue;
        }
        if (p + 1 == parts.size())
            return entryIn(path, part, kind, asListed);
        // The prefix keeps the two modes' answers apart, as they may spell the same step
        // differently.
        const QString spelt =
            (asListed ? QStringLiteral("listed:") : QString()) + inFolder(path, part);
        auto step = folders.find(spelt);
        // A failed step is kept too, as an empty string, so a missing folder is not searched for
        // again.
        if (step == folders.end())
            step = folders.insert(spelt, entryIn(path, part, EntryKind::Folder, asListed));
        if (step->isEmpty())
            return {};
        path = *step;
    }
    // Reached when no name is left to look up, as for "data/." or an empty relative: kind is not
    // checked here.
    return path;
}

QString GameFiles::entryIn(const QString &path, const QString &part, EntryKind kind, bool asListed)
{
    auto listing = listings.find(path);
    // As spelt, a look at the name alone, until the folder is listed: most
    // names are.
    if (listing == listings.end()) {
        if (const QString spelt = inFolder(path, part); !asListed && isKind(spelt, kind))
            return spelt;
        listing = listings.insert(path, listFolder(path));
    }
    // The spelling given first, then any other; the kind as the listing
    // tells it.
    const auto named = [&](const ListedEntry &entry, bool exactly) {
        // The kind is part of the match: a file "data" does not hide a folder "Data" when a folder
        // is asked for.
        return (exactly
                    ? entry.name == part
                    : entry.name != part && entry.name.compare(part, Qt::CaseInsensitive) == 0) &&
               isKind(path, entry, kind);
    };
    auto found = std::find_if(listing->cbegin(), listing->cend(),
                              [&](const ListedEntry &entry) { return named(entry, true); });
    // Of other spellings, the first by name, whatever order the disk lists them in.
    if (found == listing->cend()) {
        // For "Data" with "data" and "DATA" listed, "DATA" is taken, since capitals sort first.
        for (auto entry = listing->cbegin(); entry != listing->cend(); ++entry) {
            if (named(*entry, false) && (found == listing->cend() || entry->name < found->name))
                found = entry;
        }
    }
    return found == listing->cend() ? QString() : inFolder(path, found->name);
}

QString entryInAnyCase(const QString &folder, const QString &name, EntryKind kind)
{
    return GameFiles(folder).find(name, kind);
}

} // namespace velmora
