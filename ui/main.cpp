#include "application.h"
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    velmora::setUpApplication(app);

    velmora::Form1 window;
    window.show();
    return app.exec();
}
