#include "patcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace velmora {

namespace {

struct Edit {
    qsizetype position; // in the original text
    qsizetype length;   // characters of the original that are replaced
    std::string_view replacement;
};

QByteArrayView view(std::string_view s)
{
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
}

qsizetype lineEnd(QByteArrayView text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    return end;
}

bool keyAt(QByteArrayView text, qsizetype at, std::string_view key)
{
    return at + qsizetype(key.size()) <= text.size() &&
           std::memcmp(text.data() + at, key.data(), key.size()) == 0;
}

// The first occurrence of every selected key, found in one pass over the
// text: eight searches through a large file cost more than reading it. Each
// distinct first byte of a key has a cursor that memchr moves on, so stretches
// without any such byte are skipped at memchr's speed.
std::array<qsizetype, VehicleCount> firstOccurrences(QByteArrayView text, Selection selected)
{
    std::array<qsizetype, VehicleCount> first;
    first.fill(-1);

    struct Cursor {
        char byte;
        const char *next;
    };
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    auto seek = [end](char byte, const char *from) {
        const void *found = from < end ? std::memchr(from, byte, std::size_t(end - from)) : nullptr;
        return found ? static_cast<const char *>(found) : end;
    };
    std::vector<Cursor> cursors;
    for (const VehicleEntry &entry : vehicleTable()) {
        const char byte = entry.key.front();
        if (selected.test(std::size_t(entry.index)) &&
            std::none_of(cursors.begin(), cursors.end(),
                         [byte](const Cursor &c) { return c.byte == byte; }))
            cursors.push_back({byte, seek(byte, begin)});
    }

    std::size_t missing = selected.count();
    while (missing > 0) {
        const auto cursor =
            std::min_element(cursors.begin(), cursors.end(),
                             [](const Cursor &a, const Cursor &b) { return a.next < b.next; });
        if (cursor == cursors.end() || cursor->next == end)
            break;
        const qsizetype at = cursor->next - begin;
        for (const VehicleEntry &entry : vehicleTable()) {
            const auto index = std::size_t(entry.index);
            if (selected.test(index) && first[index] < 0 && keyAt(text, at, entry.key)) {
                first[index] = at;
                --missing;
            }
        }
        cursor->next = seek(cursor->byte, cursor->next + 1);
    }
    return first;
}

// Where the key first occurs in the text as earlier edits left it. Replacement
// lines hold no other entry's key and every edit covers a whole line, so no
// occurrence can start inside a replacement or straddle an edit's border: an
// occurrence inside a replaced span of the original is simply gone, and the
// search goes on after that span.
qsizetype occurrenceAfterEdits(QByteArrayView text, std::string_view key, qsizetype found,
                               const std::vector<Edit> &edits)
{
    const std::string_view haystack(text.data(), std::size_t(text.size()));
    while (found >= 0) {
        const auto inside = std::find_if(edits.begin(), edits.end(), [&](const Edit &edit) {
            return found >= edit.position && found < edit.position + edit.length;
        });
        if (inside == edits.end())
            return found;
        const std::size_t next = haystack.find(key, std::size_t(inside->position + inside->length));
        found = next == std::string_view::npos ? -1 : qsizetype(next);
    }
    return -1;
}

} // namespace

QByteArray PatchResult::text() const
{
    QByteArray joined;
    qsizetype size = 0;
    for (QByteArrayView piece : pieces)
        size += piece.size();
    joined.reserve(size);
    for (QByteArrayView piece : pieces)
        joined.append(piece);
    return joined;
}

PatchResult patchDefinitions(const QByteArray &original, Selection selected)
{
    using Status = PatchResult::Status;
    const QByteArrayView text(original);
    const std::array<qsizetype, VehicleCount> first = firstOccurrences(text, selected);
    std::vector<Edit> edits;

    for (const VehicleEntry &entry : vehicleTable()) {
        const auto index = std::size_t(entry.index);
        if (!selected.test(index))
            continue;

        const qsizetype at = occurrenceAfterEdits(text, entry.key, first[index], edits);
        if (at < 0)
            return {Status::KeyMissing, {}, false, entry.index};

        const bool startsLine = at == 0 || text[at - 1] == '\n';
        const QByteArrayView line = text.sliced(at, lineEnd(text, at) - at);
        if (startsLine && line == view(entry.replacementLine))
            continue; // this vehicle is in the game already
        if (!startsLine || line.size() != entry.spanLength)
            return {Status::LineDiffers, {}, false, entry.index};

        edits.push_back({at, line.size(), entry.replacementLine});
    }

    std::sort(edits.begin(), edits.end(),
              [](const Edit &a, const Edit &b) { return a.position < b.position; });

    QList<QByteArrayView> pieces;
    qsizetype copied = 0;
    for (const Edit &edit : edits) {
        pieces.append(text.sliced(copied, edit.position - copied));
        pieces.append(view(edit.replacement));
        copied = edit.position + edit.length;
    }
    pieces.append(text.sliced(copied));
    return {Status::Patched, pieces, !edits.empty(), -1};
}

} // namespace velmora
