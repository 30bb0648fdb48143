#include "operations/gamefile.h"

#include "find/otherdefinitions.h"
#include "operations/definitionspath.h"
#include "write/backuprecord.h"

#include <QFileInfo>

namespace velmora {

namespace {

// Mod Loader's setup in the named file's game, read once for the action: the
// Add or restore takes it where that game reads the file (not Windows' copy).
AddOptions readOnce(GameFile &given)
{
    const QString game = gameFolderOf(given.named);
    AddOptions options;
    if (game.isEmpty() || gameFolderReading(given.file) != game)
        return options;
    if (!given.setup)
        given.setup = modLoaderSetupIn(game);
    options.modLoader = given.setup;
    return options;
}

} // namespace

FileState fileStateOf(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

QStringList followedFiles(const QString &path, const QString &file)
{
    if (path.isEmpty())
        return {};
    QStringList files{QFileInfo(path).absoluteFilePath()};
    if (!file.isEmpty() && file != files.constFirst())
        files << file;
    // Beside the path, not its link's target, as the look judges it.
    const QString backup = backupPathOf(files.constFirst());
    files << backup << recordPathOf(backup);
    return files;
}

Look lookAt(const QString &text, const QProcessEnvironment &environment,
            const std::optional<ModLoaderSetup> &known)
{
    const GameFile given = gameFileWithHintFor(text, environment, known);
    if (given.definitiveEdition)
        return {.text = text, .definitiveEdition = true};
    const QString &path = given.file;
    // Before anything is read: a change meanwhile differs from it.
    QHash<QString, FileState> seen;
    for (const QString &file : followedFiles(path, QFileInfo(path).canonicalFilePath()))
        seen.insert(file, fileStateOf(file));
    Look look{text, hasBackup(path), std::nullopt, {}, {}, path};
    look.seen = std::move(seen);
    look.modLoaderFile = given.modLoaderFile;
    look.modLoaderNotRunning = given.modLoaderNotRunning;
    // The game's own file looked at: its game's setup is the one read.
    if (given.file == given.named)
        look.modLoaderSetup = given.setup;
    // Read once, for the states and for the backup's judgement alike.
    const std::optional<QByteArray> content = readWholeFile(path);
    // The way back is told of only where the copy is a whole one.
    if (look.backup) {
        const WholeBack back = wholeBackFor(path, content);
        if (back.kind == WholeBack::Kind::Missing)
            look.missing = QFileInfo(path).absoluteFilePath();
        else if (back.kind == WholeBack::Kind::Damaged)
            look.damaged = QFileInfo(path).canonicalFilePath();
        look.unvouched = back.kind != WholeBack::Kind::None && !back.vouched;
    }
    if (content) {
        const PatchResult read = patchDefinitions(*content, Selection());
        look.states = read.states;
        look.classes = read.classes;
        look.file = QFileInfo(path).canonicalFilePath();
    }
    return look;
}

AddDone addAt(const QString &text, Selection selected, const QProcessEnvironment &environment,
              const GameLookup &gameRuns)
{
    AddDone done;
    done.text = text;
    done.selected = selected;
    GameFile given = gameFileFor(text, environment);
    if (given.definitiveEdition) {
        done.outcome.status = AddOutcome::Status::DefinitiveEdition;
        return done;
    }
    done.file = given.file;
    done.copy = given.copy;
    done.outcome = addVehicles(done.file, selected, readOnce(given));
    done.setup = given.setup;
    done.vehicles = addedVehicles(selected, done.outcome);
    done.backup = hasBackup(done.file);
    // Only a change is for the running game to read again (see addReport).
    done.gameRuns = done.outcome.succeeded() && done.vehicles.added.any() && gameRuns();
    return done;
}

RestoreDone restoreAt(const QString &text, const QProcessEnvironment &environment,
                      const GameLookup &gameRuns, bool trustCopy)
{
    RestoreDone done;
    done.text = text;
    GameFile given = gameFileFor(text, environment);
    if (given.definitiveEdition) {
        done.outcome.status = RestoreOutcome::Status::DefinitiveEdition;
        done.look = {.text = text, .definitiveEdition = true};
        return done;
    }
    done.file = given.file;
    done.copy = given.copy;
    AddOptions options = readOnce(given);
    options.trustCopy = trustCopy;
    done.outcome = restoreVehicles(done.file, options);
    done.gameRuns = done.outcome.status == RestoreOutcome::Status::Restored && gameRuns();
    done.look = lookAt(text, environment, given.setup);
    return done;
}

} // namespace velmora
