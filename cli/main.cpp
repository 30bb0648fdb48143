#include "cli.h"
#include "find/gameprocess.h"
#include "platform.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    using namespace velmora;
    cli::prepareProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    const cli::ProgramArguments given = cli::programArguments(argc, argv);
    cli::Request request = cli::parseArguments(given.arguments);
    request.undecodablePath =
        given.lossy && request.path && request.path->contains(QChar::ReplacementCharacter);
    // Russian is the texts' own (Qt's is for the window's controls). The window's
    // choice read only where no --lang says, and not for --version, which has no text.
    const bool texts =
        request.command != cli::Command::Version || request.error != cli::Request::Error::None;
    if (texts && (request.language ? *request.language : savedLanguage()) == Language::English)
        installLanguage(app, Language::English);
    if (request.error != cli::Request::Error::None)
        return cli::deliver(cli::usageError(request));
    cli::System system;
    system.start = [] { return startPaths(systemInputs(), defaultDefinitionsPath()); };
    system.gameRuns = gameIsRunning;
    return cli::deliver(cli::run(request, system));
}
