#include "operations/gamefile.h"

#include "find/gamefinder.h"
#include "find/windowsrights.h"
#include "operations/definitionspath.h"

#include <QFileInfo>

namespace velmora {

namespace {

// Looked at before Windows' copy of the path: the Definitive Edition under
// Program Files is no game of Velmora's either.
bool inDefinitiveEdition(const QString &text)
{
    return !definitiveEditionFolder(definitionsPath(text)).isEmpty();
}

} // namespace

QString fileToPatch(const QString &text, const QProcessEnvironment &environment)
{
    return fileTheGameReads(definitionsPath(text), environment);
}

Look lookAt(const QString &text, const QProcessEnvironment &environment)
{
    if (inDefinitiveEdition(text))
        return {.text = text, .definitiveEdition = true};
    const QString path = fileToPatch(text, environment);
    Look look{text, hasBackup(path), std::nullopt, {}, {}, path};
    // The way back is told of only where the copy is a whole one.
    if (look.backup) {
        const WholeBack back = wholeBackFor(path);
        if (back.kind == WholeBack::Kind::Missing)
            look.missing = QFileInfo(path).absoluteFilePath();
        else if (back.kind == WholeBack::Kind::Damaged)
            look.damaged = QFileInfo(path).canonicalFilePath();
        look.unvouched = back.kind != WholeBack::Kind::None && !back.vouched;
    }
    if (const std::optional<QByteArray> content = readWholeFile(path)) {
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
    if (inDefinitiveEdition(text)) {
        done.outcome.status = AddOutcome::Status::DefinitiveEdition;
        return done;
    }
    done.file = fileToPatch(text, environment);
    done.copy = done.file != definitionsPath(text);
    done.outcome = addVehicles(done.file, selected);
    done.backup = hasBackup(done.file);
    done.gameRuns = done.outcome.succeeded() && gameRuns();
    return done;
}

RestoreDone restoreAt(const QString &text, const QProcessEnvironment &environment,
                      const GameLookup &gameRuns, bool trustCopy)
{
    RestoreDone done;
    done.text = text;
    if (inDefinitiveEdition(text)) {
        done.outcome.status = RestoreOutcome::Status::DefinitiveEdition;
        done.look = {.text = text, .definitiveEdition = true};
        return done;
    }
    done.file = fileToPatch(text, environment);
    done.copy = done.file != definitionsPath(text);
    done.outcome = restoreVehicles(done.file, {.trustCopy = trustCopy});
    done.gameRuns = done.outcome.status == RestoreOutcome::Status::Restored && gameRuns();
    done.look = lookAt(text, environment);
    return done;
}

} // namespace velmora
