#include "application.h"
#include "find/gameprocess.h"
#include "find/windowsrights.h"
#include "form1.h"

#include "starttexts.h"

#include <QApplication>
#include <cstdio>
#include <memory>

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
    // Qt's own words for it are an abort that suggests reinstalling.
    if (velmora::noDisplay(argc, argv)) {
        std::fputs(velmora::noDisplayText().toUtf8().append('\n').constData(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // Russian unless the player chose English in the window.
    velmora::setUpApplication(app, velmora::savedLanguage());

    // Started again with an administrator's rights by a refused Velmora: its path and ticks. Else
    // the game is looked for once: a few registry values and file checks, no search.
    const std::optional<velmora::ElevatedStart> elevated =
        velmora::parseElevatedArguments(QCoreApplication::arguments());
    std::unique_ptr<velmora::Form1> window;
    if (elevated) {
        window = std::make_unique<velmora::Form1>(velmora::StartPaths{elevated->path, {}},
                                                  velmora::gameIsRunning);
        window->tickBoxes(elevated->ticks);
    } else {
        window = std::make_unique<velmora::Form1>(
            [] {
                return velmora::startPaths(velmora::systemInputs(),
                                           velmora::defaultDefinitionsPath());
            },
            velmora::gameIsRunning);
    }
    // Those checks may wait on a slow drive: the window comes at once with
    // what they found in a moment, and takes the rest when it comes.
    window->waitUntilIdle(std::chrono::milliseconds(200));
    velmora::centreOnWholeScreen(*window);
    window->show();
    return app.exec();
}
