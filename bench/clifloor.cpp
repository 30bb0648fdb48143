// The floor of velmora-cli's Add: a QtCore program that starts, takes the
// file's lock, reads it whole and writes it back unchanged through the same
// flushed, atomic replace, and ends. Usage: velmora-cli-floor PATH
#include "write/safefile.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    auto file = velmora::LockedFile::open(arguments.at(1), velmora::DefaultLockWait);
    if (!file)
        return 1;
    return file->replace(file->content()).succeeded() ? 0 : 1;
}
