/*
 * Gives the width in bits of a text's units, 32 or 16, or 0 where neither shows: a leading mark
 * decides at once, else where zeros fall among each four bytes.
 */
#include "write/safefile.h"

#include <algorithm>

namespace velmora {

int wideTextUnit(QByteArrayView bytes)
{
    const auto starts = [&](QByteArrayView mark) { return bytes.startsWith(mark); };
    // Asked before the 16-bit marks, since FF FE 00 00 also starts with FF FE; the explicit 4
    // keeps the zero bytes in the mark.
    if (starts(QByteArrayView("\xFF\xFE\0\0", 4)) || starts(QByteArrayView("\0\0\xFE\xFF", 4)))
        return 32;
    if (starts("\xFF\xFE") || starts("\xFE\xFF"))
        return 16;
    // Without a mark: the zero bytes of Latin text's high halves, by place.
    // The game's own files hold no zero byte at all.
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(3);
    if (sample < 8)
        return 0;
    int zeros[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < sample; ++i)
        zeros[i % 4] += bytes[i] == '\0';
    const int quarter = int(sample / 4);
    // With 4096 bytes sampled, quarter is 1024: mostly needs 922 zeros at a place, rarely allows
    // 102.
    const auto mostly = [quarter](int count) { return count * 10 >= quarter * 9; };
    const auto rarely = [quarter](int count) { return count * 10 <= quarter; };
    const int zeroCount = zeros[0] + zeros[1] + zeros[2] + zeros[3];
    if (zeroCount == 0)
        return 0;
    if ((mostly(zeros[1]) && mostly(zeros[2]) && mostly(zeros[3]) && rarely(zeros[0])) ||
        (mostly(zeros[0]) && mostly(zeros[1]) && mostly(zeros[2]) && rarely(zeros[3])))
        return 32;
    // "A" and "B" as 41 00 42 00 put zeros at places 1 and 3; high byte first, at 0 and 2.
    if ((mostly(zeros[1]) && mostly(zeros[3]) && rarely(zeros[0]) && rarely(zeros[2])) ||
        (mostly(zeros[0]) && mostly(zeros[2]) && rarely(zeros[1]) && rarely(zeros[3])))
        return 16;
    return 0;
}

} // namespace velmora
