#include "application.h"
#include "form1.h"
#include "windowsrights.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // Setup and the uninstaller look for it and ask for Velmora to be closed
    // before they touch its files; Windows drops it when the process ends.
    CreateMutexW(nullptr, FALSE, L"VelmoraRunning");
#endif
    QApplication app(argc, argv);
    velmora::setUpApplication(app);

    // Started again with an administrator's rights by a refused Velmora:
    // its path and ticks. Otherwise the game is looked for once, at start:
    // a few registry values and file checks, no search.
    const std::optional<velmora::ElevatedStart> elevated =
        velmora::parseElevatedArguments(QCoreApplication::arguments());
    velmora::Form1 window(
        elevated ? velmora::StartPaths{elevated->path, {}}
                 : velmora::startPaths(velmora::systemInputs(), velmora::defaultDefinitionsPath()));
    if (elevated)
        window.tickBoxes(elevated->ticks);
    window.show();
    return app.exec();
}
