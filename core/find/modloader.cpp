/*
 * Works out which mods' default.ide files the game reads in place of its own or merged over it.
 * listModLoaderFiles gathers relative paths from the disk, setupIn adds the ini's text, and
 * modLoaderSetup turns both into a ModLoaderSetup. modLoaderSetupIn drops that result where Mod
 * Loader does not run on the exe. modLoaderReplacement and modLoaderFilesFor then take the setup,
 * which must belong to the same game folder, since its paths are relative to it. A setting that is
 * not followed sets unsure, and the files found so far stay listed.
 */
#include "find/modloader.h"

#include "find/gameedition.h"
#include "gamedata/gamefiles.h"
#include "write/safefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

namespace velmora {

namespace {

// What Mod Loader ships: its own folder for mods to be left out.
const QString ShippedIni = QStringLiteral("[Profiles.Default.IgnoreMods]\n_ignore\n");

bool named(const QString &name, const char *expected)
{
    return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

// Mod Loader's ini: bare keys for the mod lists, ";" comments anywhere, names in any case.
// QSettings would misread a mod named "_old*" or "a\b".
class Ini {
public:
    explicit Ini(const QString &text)
    {
        QString section;
        // A CRLF ending gives an extra empty line here, which is skipped below.
        for (QString line : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
            // left(-1) returns the whole line, so one without ";" is kept. The cut comes before
            // quotes are looked at, so a ";" inside quotes ends the line too.
            line = line.left(line.indexOf(QLatin1Char(';'))).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                section = line.mid(1, line.size() - 2).trimmed().toLower();
                // Creates the section even if no line follows, so that sectionNames() lists it:
                // modLoaderSetup takes a bare header as proof that a profile exists.
                sections[section];
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
            // The size check keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
                value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            // A bare key has no "=", so left(-1) keeps all of it: "_ignore" becomes {"_ignore",
            // ""}, while a = "5" becomes {"a", "5"}. A section opened twice collects the entries
            // of both in file order.
            sections[section].append({line.left(equals).trimmed(), value});
        }
    }

    using Entries = QList<std::pair<QString, QString>>;

    // An unknown section gives an empty list and is not created by the lookup.
    Entries entries(const QString &section) const { return sections.value(section.toLower()); }
    QStringList keys(const QString &section) const
    {
        QStringList keys;
        for (const auto &[key, value] : entries(section))
            keys << key;
        return keys;
    }
    // The last one given wins.
    QString value(const QString &section, const char *key) const
    {
        // Stays empty for a missing key, so callers cannot tell that from a key given without a
        // value.
        QString found;
        for (const auto &[name, value] : entries(section)) {
            if (named(name, key))
                found = value;
        }
        return found;
    }
    bool isTrue(const QString &section, const char *key) const
    {
        const QString text = value(section, key);
        return named(text, "true") || text == QLatin1String("1");
    }
    QStringList sectionNames() const { return sections.keys(); }

private:
    // Keyed by the lower-case section name; code that compares these keys must use lower case as
    // well.
    QMap<QString, Entries> sections;
};

// Windows' wildcards as Mod Loader matches mod names: "*" and "?", any case.
bool matchesAny(const QString &name, const QStringList &globs)
{
    // Each glob becomes a regular expression for the whole name: "car?*" turns into "car..*",
    // which matches "car12" but neither "car" nor "mycar1". All other characters are escaped, so a
    // "." or "(" in a mod's name stands for itself. An empty list matches nothing.
    for (const QString &glob : globs) {
        QString pattern;
        for (const QChar c : glob) {
            if (c == QLatin1Char('*'))
                pattern += QLatin1String(".*");
            else if (c == QLatin1Char('?'))
                pattern += QLatin1Char('.');
            else
                pattern += QRegularExpression::escape(QString(c));
        }
        const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                            QRegularExpression::CaseInsensitiveOption);
        if (expression.match(name).hasMatch())
            return true;
    }
    return false;
}

bool lessInAnyCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Far above any real ini (a few kilobytes).
constexpr qint64 LargestIni = 1024 * 1024;

// Mod Loader's ini in the encoding it was written in: UTF-8, or else the
// system's code page.
QString textOf(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // hasError() is meaningful only once the conversion to QString above has run.
    return utf8.hasError() ? QString::fromLocal8Bit(bytes) : text;
}

// The setup of the game in gameFolder, as its files are now.
ModLoaderSetup setupIn(const QString &gameFolder)
{
    const GameListing listing = listModLoaderFiles(gameFolder);
    std::optional<QString> ini;
    bool unreadable = false;
    for (const QString &file : listing.files) {
        const QStringList parts = file.split(QLatin1Char('/'));
        if (parts.size() != 2 || !named(parts[0], "modloader") || !named(parts[1], "modloader.ini"))
            continue;
        const std::optional<QByteArray> bytes =
            readFileStart(QDir(gameFolder).filePath(file), LargestIni);
        if (bytes)
            ini = textOf(*bytes);
        unreadable = !bytes;
    }
    ModLoaderSetup setup = modLoaderSetup(listing.files, ini);
    // An unread ini leaves ini unset, so the setup was built on the shipped text, and a cut list
    // may lack mods: both make the result a guess. A folder with no ini at all stays sure.
    setup.unsure = setup.unsure || listing.cut || unreadable;
    return setup;
}

} // namespace

// Sorts the paths by mod, reads the chosen profile from the ini, then keeps the mods that profile
// loads. The early returns leave the file lists empty, so replaces() is false for them.
ModLoaderSetup modLoaderSetup(const QStringList &files, const std::optional<QString> &iniText)
{
    ModLoaderSetup setup;
    QStringList mods;
    QMap<QString, QStringList> modFiles;  // each mod's default.ide
    QMap<QString, QStringList> dataFiles; // each mod's default.dat and gta_vc.dat
    for (const QString &file : files) {
        const QStringList parts = file.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if ((parts.size() == 1 && named(parts[0], "modloader.asi")) ||
            (parts.size() == 2 && named(parts[0], "scripts") && named(parts[1], "modloader.asi")))
            setup.installed = true;
        // Three parts are needed to name a mod: "modloader/fast/default.ide" belongs to "fast",
        // while "modloader/modloader.ini" belongs to none.
        if (parts.size() < 3 || !named(parts[0], "modloader"))
            continue;
        if (!mods.contains(parts[1]))
            mods << parts[1];
        if (named(parts.last(), "default.ide"))
            modFiles[parts[1]] << file;
        if (named(parts.last(), "default.dat") || named(parts.last(), "gta_vc.dat"))
            dataFiles[parts[1]] << file;
    }
    if (!setup.installed)
        return setup;

    // The shipped text stands in only for an absent ini; one that is present but empty ignores no
    // mods.
    const Ini ini(iniText.value_or(ShippedIni));
    QString profile = ini.value(QStringLiteral("Folder.Config"), "Profile");
    if (profile.isEmpty())
        profile = QStringLiteral("Default");
    // Lower case to match the keys of Ini: profile "Race" gives "profiles.race.". The final dot
    // keeps the sections of a profile "race2" from passing as its own.
    const QString prefix = QStringLiteral("profiles.") + profile.toLower() + QLatin1Char('.');
    const QString config = prefix + QStringLiteral("config");
    if (ini.isTrue(config, "IgnoreAllMods") || ini.isTrue(config, "IgnoreAllFiles"))
        return setup;

    // Not followed: only listed mods, a parent's rules, another profile's mods, a missing one.
    QStringList parents = ini.value(config, "Parents").split(QLatin1Char(','));
    for (QString &parent : parents)
        parent = parent.trimmed();
    // Splitting an empty value still gives one empty string, which would otherwise count as a
    // parent.
    parents.removeAll(QString());
    setup.unsure =
        ini.isTrue(config, "ExcludeAllMods") ||
        !ini.entries(prefix + QStringLiteral("includemods")).isEmpty() ||
        (!parents.isEmpty() && !parents.contains(QLatin1String("$None"), Qt::CaseInsensitive));
    // Default is taken to exist without a section; any other profile needs at least one, or the
    // setup is unsure.
    bool profileThere = named(profile, "Default");
    QStringList othersExclusive;
    for (const QString &section : ini.sectionNames()) {
        if (section.startsWith(prefix)) {
            profileThere = true;
        } else if (section.startsWith(QLatin1String("profiles."))) {
            if (section.endsWith(QLatin1String(".config")) &&
                !ini.value(section, "UseIfModule").isEmpty())
                setup.unsure = true;
            if (section.endsWith(QLatin1String(".exclusivemods")))
                othersExclusive << ini.keys(section);
        }
    }
    setup.unsure = setup.unsure || !profileThere;

    const QStringList ignored = ini.keys(prefix + QStringLiteral("ignoremods"));
    const QStringList exclusive = ini.keys(prefix + QStringLiteral("exclusivemods"));
    const Ini::Entries priorities = ini.entries(prefix + QStringLiteral("priority"));
    // The order of files depends on the listing; sorting here and within each mod makes the
    // results the same for the same mods.
    std::sort(mods.begin(), mods.end(), lessInAnyCase);
    for (const QString &mod : mods) {
        // Priority 0 is "do not load".
        const bool off = std::any_of(priorities.begin(), priorities.end(), [&mod](const auto &p) {
            // toInt() gives 0 for text that is no number too, so the flag is needed: "0" turns the
            // mod off, an empty value or "high" does not.
            bool number = false;
            return p.first.compare(mod, Qt::CaseInsensitive) == 0 && p.second.toInt(&number) == 0 &&
                   number;
        });
        if (mod.startsWith(QLatin1Char('.')) || off || matchesAny(mod, ignored))
            continue;
        // Another profile claims this mod for itself and the current one does not. The mod stays
        // listed, but whether it loads is left open.
        if (matchesAny(mod, othersExclusive) && !matchesAny(mod, exclusive))
            setup.unsure = true;
        setup.activeMods << mod;
        QStringList own = modFiles.value(mod);
        std::sort(own.begin(), own.end(), lessInAnyCase);
        setup.definitionsFiles << own;
        QStringList data = dataFiles.value(mod);
        std::sort(data.begin(), data.end(), lessInAnyCase);
        setup.dataFiles << data;
    }

    // Files a wildcard leaves out: one with folders in it is matched against
    // the path in the mod, one without against the name.
    for (QString glob : ini.keys(prefix + QStringLiteral("ignorefiles"))) {
        glob.replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (const QString &file : std::as_const(setup.definitionsFiles)) {
            const QString inMod = file.section(QLatin1Char('/'), 2);
            const QString name = file.section(QLatin1Char('/'), -1);
            if (matchesAny(glob.contains(QLatin1Char('/')) ? inMod : name, {glob}))
                setup.unsure = true;
        }
    }
    return setup;
}

// The result is indexed by vehicle like game. Several merged files may be listed for one vehicle,
// and a vehicle with an empty list keeps the line of the game's own file.
std::array<QStringList, VehicleCount> decidingFiles(const ModLoaderSetup &setup,
                                                    const VehicleClasses &game,
                                                    const QMap<QString, QByteArray> &contents)
{
    std::array<QStringList, VehicleCount> deciding;
    // A single file needs no comparison, so contents is not looked at and may be empty.
    if (setup.replaces()) {
        for (QStringList &files : deciding)
            files << setup.definitionsFiles.constFirst();
        return deciding;
    }
    for (const QString &file : setup.definitionsFiles) {
        const auto content = contents.find(file);
        const VehicleClasses mod =
            content == contents.end() ? VehicleClasses() : vehicleClassesIn(*content);
        for (std::size_t i = 0; i < VehicleCount; ++i) {
            // A mod's file without a line for the vehicle, or with the game's own class, changes
            // nothing and is left out. A file missing from contents is listed for every vehicle,
            // as its lines are unknown.
            if (content == contents.end() || (mod[i] && (mod[i]->isEmpty() || mod[i] != game[i])))
                deciding[i] << file;
        }
    }
    return deciding;
}

QString gameFolderOf(const QString &definitionsFile)
{
    // Goes by names alone, so the file need not exist: "/games/vc/Data/default.ide" gives
    // "/games/vc", while "/games/vc/modloader/fast/default.ide" gives nothing, its folder being
    // "fast".
    const QFileInfo file(definitionsFile);
    const QFileInfo data(file.absolutePath());
    if (definitionsFile.isEmpty() || !named(file.fileName(), "default.ide") ||
        !named(data.fileName(), "data"))
        return {};
    return data.absolutePath();
}

GameListing listModLoaderFiles(const QString &gameFolder, qsizetype limit)
{
    GameListing listing;
    if (gameFolder.isEmpty())
        return listing;
    const QDir game(gameFolder);
    GameFiles inGame(gameFolder);
    // As the disk spells them: the reports name these files.
    for (const char *asi : {"modloader.asi", "scripts/modloader.asi"}) {
        if (const QString found = inGame.findAsListed(QLatin1String(asi), EntryKind::File);
            !found.isEmpty())
            listing.files << game.relativeFilePath(found);
    }
    const QString modloader = inGame.findAsListed(QStringLiteral("modloader"), EntryKind::Folder);
    if (modloader.isEmpty())
        return listing;
    // Listed once: its files, then the mods' folders.
    const QString prefix = QFileInfo(modloader).fileName() + QLatin1Char('/');
    // With DirsLast the files directly in modloader, its ini among them, are listed before any mod
    // is walked, so the limit cannot cut them off.
    const QFileInfoList entries = QDir(modloader).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase | QDir::DirsLast);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile()) {
            listing.files << prefix + entry.fileName();
            continue;
        }
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue; // Mod Loader's cache and profiles: no mods, and many files
        QDirIterator files(entry.filePath(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // Checked only when one more file is waiting: with a limit of 3, three files in all
            // are a complete list, and a fourth in a mod's folder sets cut. Files listed earlier
            // count towards the limit.
            if (listing.files.size() >= limit) {
                listing.cut = true;
                return listing;
            }
            listing.files << game.relativeFilePath(files.next());
        }
    }
    return listing;
}

ModLoaderSetup modLoaderSetupIn(const QString &gameFolder)
{
    ModLoaderSetup setup = setupIn(gameFolder);
    if (!setup.installed || modLoaderRunsOn(gameEdition(gameFolder)))
        return setup;
    // A fresh setup has installed false and no files, so the functions that take it report no mod.
    // notRunning is set only where a mod's default.ide would otherwise have counted.
    ModLoaderSetup idle;
    idle.notRunning = !setup.definitionsFiles.isEmpty();
    return idle;
}

QString modLoaderReplacement(const QString &gameFolder, const ModLoaderSetup &setup)
{
    // All of these must hold before the path may stand for the game's own file. With two or more
    // files the game reads a merged result, so no single one can be named.
    if (gameFolder.isEmpty() || !setup.installed || setup.unsure || !setup.replaces())
        return {};
    return QDir(gameFolder).filePath(setup.definitionsFiles.constFirst());
}

ModLoaderFiles modLoaderFilesFor(const QString &definitionsFile, const ModLoaderSetup &setup,
                                 const VehicleClasses &classes, Selection vehicles)
{
    const QString game = gameFolderOf(definitionsFile);
    // Without a game folder the relative paths cannot be resolved, and with no vehicles or mods'
    // files there is nothing to report.
    if (game.isEmpty() || vehicles.none() || !setup.installed || setup.definitionsFiles.isEmpty())
        return {};
    QMap<QString, QByteArray> contents;
    bool unreadable = false;
    // A replacing file decides whatever it holds, so it is not read.
    if (!setup.replaces()) {
        for (const QString &file : setup.definitionsFiles) {
            if (const std::optional<QByteArray> bytes = readWholeFile(QDir(game).filePath(file)))
                contents.insert(file, *bytes);
            else
                unreadable = true; // counts as deciding: its lines are unknown
        }
    }
    const std::array<QStringList, VehicleCount> deciding = decidingFiles(setup, classes, contents);
    ModLoaderFiles result;
    // Walking the setup's list, not the lists per vehicle, names a file once even if it decides
    // several of the vehicles, and keeps the sorted order.
    for (const QString &file : setup.definitionsFiles) {
        bool decides = false;
        for (std::size_t i = 0; i < VehicleCount; ++i)
            decides = decides || (vehicles.test(i) && deciding[i].contains(file));
        if (decides)
            result.files << QDir::toNativeSeparators(QDir(game).filePath(file));
    }
    // Doubt matters only where a file is named; an empty result is never unsure.
    result.unsure = !result.files.isEmpty() && (setup.unsure || unreadable);
    return result;
}

} // namespace velmora
