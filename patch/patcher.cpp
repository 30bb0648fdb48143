#include "patcher.h"

#include <QByteArrayView>
#include <algorithm>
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

// The first occurrence of key in the text as it stands after the earlier
// edits. Replacement lines hold no other entry's key and every edit covers a
// whole line, so no occurrence can start inside a replacement or straddle an
// edit's border: skipping the occurrences that lie inside replaced spans of the
// original gives the same answer as searching the changed text, without
// copying it after each entry.
qsizetype firstOccurrence(QByteArrayView original, QByteArrayView key,
                          const std::vector<Edit> &edits)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = original.indexOf(key, from);
        if (found < 0)
            return -1;
        bool replaced = false;
        for (const Edit &edit : edits) {
            if (found >= edit.position && found < edit.position + edit.length) {
                replaced = true;
                from = edit.position + edit.length;
                break;
            }
        }
        if (!replaced)
            return found;
    }
}

} // namespace

PatchResult patchDefinitions(const QByteArray &original, Selection selected)
{
    const QByteArrayView text(original);
    std::vector<Edit> edits;
    qsizetype grown = 0;

    for (const VehicleEntry &entry : vehicleTable()) {
        if (!selected.test(static_cast<std::size_t>(entry.index)))
            continue;

        const qsizetype at = firstOccurrence(text, view(entry.key), edits);
        if (at < 0)
            return {PatchResult::Status::KeyMissing, {}, entry.index};

        const bool startsLine = at == 0 || text[at - 1] == '\n';
        const QByteArrayView line = text.sliced(at, lineEnd(text, at) - at);
        if (startsLine && line == view(entry.replacementLine))
            continue; // this vehicle is in the game already
        if (!startsLine || line.size() != entry.spanLength)
            return {PatchResult::Status::LineDiffers, {}, entry.index};

        edits.push_back({at, line.size(), entry.replacementLine});
        grown += static_cast<qsizetype>(entry.replacementLine.size()) - line.size();
    }

    std::sort(edits.begin(), edits.end(),
              [](const Edit &a, const Edit &b) { return a.position < b.position; });

    QByteArray patched;
    patched.reserve(original.size() + grown);
    qsizetype copied = 0;
    for (const Edit &edit : edits) {
        patched.append(text.sliced(copied, edit.position - copied));
        patched.append(view(edit.replacement));
        copied = edit.position + edit.length;
    }
    patched.append(text.sliced(copied));
    return {PatchResult::Status::Patched, patched, -1};
}

} // namespace velmora
