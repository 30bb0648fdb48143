#include "cli.h"
#include "find/gameprocess.h"

#include <QCoreApplication>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // Setup waits for every Velmora to end before it touches its files.
    CreateMutexW(nullptr, FALSE, L"VelmoraRunning");
    // The reports are UTF-8; the console shows them so while we run, and
    // as it was set afterwards.
    const UINT codePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    using namespace velmora;
    const cli::Request request = cli::parseArguments(QCoreApplication::arguments().mid(1));
    // Russian is the texts' own; Qt's Russian catalogue is for the window's
    // controls, which the command line has none of.
    if (request.language.value_or(savedLanguage()) == Language::English)
        installLanguage(app, Language::English);
    cli::Output output;
    if (request.error != cli::Request::Error::None) {
        output.err = cli::usageErrorText(request);
        output.exitCode = cli::UsageError;
    } else {
        cli::System system;
        system.start = [] { return startPaths(systemInputs(), defaultDefinitionsPath()); };
        system.gameRuns = gameIsRunning;
        output = cli::run(request, system);
    }
    write(stdout, output.out);
    write(stderr, output.err);
#ifdef Q_OS_WIN
    if (codePage != 0)
        SetConsoleOutputCP(codePage);
#endif
    return output.exitCode;
}
