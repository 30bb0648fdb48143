// Another program at the game's file, as a file manager or mod installer, for the watches.
// Usage: velmora-file-child remove PATH | move FROM TO; exits 1 if refused, 2 on a wrong call.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("remove"))
        return QFile::remove(arguments[2]) ? 0 : 1;
    // Over what is there, as a rename does.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("move")) {
        QFile::remove(arguments[3]);
        return QFile::rename(arguments[2], arguments[3]) ? 0 : 1;
    }
    std::fputs("usage: velmora-file-child remove PATH | move FROM TO\n", stderr);
    return 2;
}
