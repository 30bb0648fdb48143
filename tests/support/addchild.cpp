// Runs one Add in a process of its own, so that tests can limit or kill it.
// Usage: velmora-add-child PATH MASK [FSIZE_LIMIT]
// MASK is the selection as a number (bit i = entry i). Prints the outcome's
// message; exits 0 on success and 1 on failure.
#include "addoperation.h"

#include <QCoreApplication>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;

    if (args.size() > 3) {
#ifdef Q_OS_UNIX
        // A full disk, as root sees it too: writes past the limit fail with
        // EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = args.at(3).toULongLong();
        const rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 3;
#else
        return 3;
#endif
    }

    velmora::ReportSlots reportSlots;
    const velmora::Selection selected(args.at(2).toULongLong());
    const velmora::AddOutcome outcome = velmora::addVehicles(args.at(1), selected, reportSlots);
    QTextStream(stdout) << outcome.message;
    return outcome.succeeded ? 0 : 1;
}
