// velmora-startup: one start of a program, up to its window's first frame,
// then it ends. "velmora" starts as Velmora does (Qt's Russian, the icon, the
// game looked for, the boxes set from its file); "plain" shows a window of
// the same stock controls with nothing of ours. velmora-bench times both.
#include "application.h"
#include "find/gamefinder.h"
#include "find/gameprocess.h"
#include "form1.h"
#include "plainwindows.h"

#include <QApplication>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool ours = argc > 1 && std::strcmp(argv[1], "velmora") == 0;
    std::unique_ptr<QMainWindow> window;
    if (ours) {
        velmora::setUpApplication(app, velmora::savedLanguage());
        auto form = std::make_unique<velmora::Form1>(
            [] {
                return velmora::startPaths(velmora::systemInputs(),
                                           velmora::defaultDefinitionsPath());
            },
            velmora::gameIsRunning);
        form->waitUntilIdle(std::chrono::milliseconds(200));
        window = std::move(form);
    } else {
        window = std::make_unique<velmora::bench::PlainControls>();
        window->setFixedSize(499, 493 + window->menuBar()->sizeHint().height());
    }
    velmora::bench::FirstPaint watcher;
    window->installEventFilter(&watcher);
    window->show();
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return 0;
}
