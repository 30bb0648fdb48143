#include "application.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    velmora::setUpApplication(app);

    // Once, at start: a few registry values and file checks, no search.
    velmora::Form1 window(
        velmora::startPaths(velmora::systemInputs(), velmora::Form1::defaultPath()));
    window.show();
    return app.exec();
}
