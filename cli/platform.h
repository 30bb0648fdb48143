#pragma once

#include "write/fileerrors.h"

#include <QString>
#include <QStringList>

namespace velmora::cli {

// What velmora-cli does differently on each system: its start, and the
// writes to its two streams (platform_posix.cpp, platform_win.cpp).

enum class Stream { Out, Err };

// Before anything is written: a closed pipe must fail a write, not end
// the program, and on Windows setup must see that a Velmora runs.
void prepareProcess();

// Each decoded as the system decodes a file's name (on Windows /? as --help); lossy where one
// held bytes decoding cannot keep.
struct ProgramArguments {
    QStringList arguments;
    bool lossy = false;
};
ProgramArguments programArguments(int argc, char *argv[]);

// Writes text whole to the stream: to a Windows console as its letters,
// elsewhere as UTF-8. Where it fails, why.
WriteResult writeText(Stream stream, const QString &text);

} // namespace velmora::cli
