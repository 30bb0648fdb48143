/*
 * Tells the game by a path's last component and reduces the process list to yes or no.
 */
#include "find/gameprocess.h"

#include <algorithm>

namespace velmora {

bool namesGame(QStringView text)
{
    // With no separator both searches give -1, so mid(0) keeps the whole text.
    const qsizetype slash = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    return text.mid(slash + 1).compare(u"gta-vc.exe", Qt::CaseInsensitive) == 0;
}

bool gameIsRunning()
{
    return !gameProcessIds().isEmpty();
}

} // namespace velmora
