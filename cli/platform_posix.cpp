#include "platform.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::cli {

void prepareProcess()
{
    // A reader that went away is then told as EPIPE, after a change the
    // script must still learn of from the exit code.
    std::signal(SIGPIPE, SIG_IGN);
    // A stream closed at the start stays one that cannot be written: else
    // the first file opened takes its number, and the answer goes there.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
}

ProgramArguments programArguments(int argc, char *argv[])
{
    ProgramArguments given;
    for (int at = 1; at < argc; ++at) {
        const QByteArray bytes(argv[at]);
        const QString argument = QFile::decodeName(bytes);
        // Qt opens a name by its UTF-8: bytes that are none come back
        // otherwise, and would name another file.
        given.lossy = given.lossy || QFile::encodeName(argument) != bytes;
        given.arguments << argument;
    }
    return given;
}

WriteResult writeText(Stream stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const int fd = stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return lastSystemFailure();
        }
        at += written;
        left -= written;
    }
    return {};
}

} // namespace velmora::cli
