#pragma once

// The Windows half of the write layer (safefile.cpp), built only there.

#include "fileerrors.h"

#include <QByteArrayView>
#include <QString>
#include <string>

namespace velmora::windows {

// In the form that lifts MAX_PATH's limit.
std::wstring longPath(const QString &path);

// The bytes in a new file beside the game's, named ".velmora-" and eight
// letters or digits, written and flushed to the disk; its path in name. A
// refusal is reported with the code of the call that was refused.
WriteResult writeNewTemporary(const QString &folder, QByteArrayView bytes, QString &name);

// Moves from over to (or only to a free name), written through. Where
// another program holds either file for a moment it is tried again for about
// a second; a file still held then is left with ERROR_SHARING_VIOLATION.
bool moveFile(const QString &from, const QString &to, bool replacing);

} // namespace velmora::windows
