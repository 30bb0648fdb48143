/*
 * Runs a look, an Add or a restore on the file a path text leads to, and gathers the result in one
 * value. Each resolves the text through fileToPatch first, and copy records that this gave another
 * path than definitionsPath did.
 */
#include "gamefile.h"

#include "definitionspath.h"
#include "windowsrights.h"

#include <QFileInfo>

namespace velmora {

QString fileToPatch(const QString &text, const QProcessEnvironment &environment)
{
    return fileTheGameReads(definitionsPath(text), environment);
}

Look lookAt(const QString &text, const QProcessEnvironment &environment)
{
    const QString path = fileToPatch(text, environment);
    Look look{text, hasBackup(path), std::nullopt, {}, {}, path};
    // The way back is told of only where the copy can be one.
    if (look.backup && namesNothing(path)) {
        // Absolute, not canonical: Qt gives an empty canonical path for a file that does not
        // exist.
        const QString file = QFileInfo(path).absoluteFilePath();
        const std::optional<QByteArray> copy = readWholeFile(backupPathOf(file));
        if (copy && !copyRefused(*copy))
            look.missing = file;
    }
    if (const std::optional<QByteArray> content = readWholeFile(path)) {
        look.states = lineStates(*content);
        // Stays empty when the file could not be read.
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
    done.file = fileToPatch(text, environment);
    done.copy = done.file != definitionsPath(text);
    done.outcome = addVehicles(done.file, selected);
    // Asked after the Add, which may itself have made the backup or removed it again.
    done.backup = hasBackup(done.file);
    // The processes are looked up only after an Add that succeeded.
    done.gameRuns = done.outcome.succeeded() && gameRuns();
    return done;
}

RestoreDone restoreAt(const QString &text, const QProcessEnvironment &environment,
                      const GameLookup &gameRuns)
{
    RestoreDone done;
    done.text = text;
    done.file = fileToPatch(text, environment);
    done.copy = done.file != definitionsPath(text);
    done.outcome = restoreVehicles(done.file);
    done.gameRuns = done.outcome.status == RestoreOutcome::Status::Restored && gameRuns();
    // Looked at last, so it shows the lines as the restore left them.
    done.look = lookAt(text, environment);
    return done;
}

} // namespace velmora
