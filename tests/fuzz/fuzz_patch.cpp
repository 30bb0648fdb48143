// The first input byte is the selection (bit i = entry i), the rest is the
// file. The patcher is checked against the plainest reading of its contract:
// search the text as it stands after each entry, check the line, splice.
#include "patcher.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace velmora;

namespace {

struct Reference {
    PatchResult::Status status = PatchResult::Status::Patched;
    int failedIndex = -1;
    QByteArray text;
};

QByteArray bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

Reference reference(QByteArray text, Selection selected)
{
    for (const VehicleEntry &entry : vehicleTable()) {
        if (!selected.test(std::size_t(entry.index)))
            continue;
        const qsizetype at = text.indexOf(bytes(entry.key));
        if (at < 0)
            return {PatchResult::Status::KeyMissing, entry.index, {}};
        qsizetype end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QByteArray line = text.mid(at, end - at);
        const bool startsLine = at == 0 || text[at - 1] == '\n';
        if (startsLine && line == bytes(entry.replacementLine))
            continue;
        if (!startsLine || line.size() != entry.spanLength)
            return {PatchResult::Status::LineDiffers, entry.index, {}};
        text.replace(at, entry.spanLength, bytes(entry.replacementLine));
    }
    return {PatchResult::Status::Patched, -1, text};
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Selection selected(data[0]);
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const PatchResult result = patchDefinitions(text, selected);
    const Reference expected = reference(text, selected);

    check(result.status == expected.status);
    check(result.failedIndex == expected.failedIndex);
    if (result.status != PatchResult::Status::Patched) {
        check(result.pieces.isEmpty());
        return 0;
    }
    const QByteArray patched = result.text();
    check(patched == expected.text);
    check(result.changed == (patched != text));
    // Nothing but whole stock lines changed: the line count stays, and every
    // line that differs became a selected entry's replacement line.
    const QByteArrayList before = text.split('\n');
    const QByteArrayList after = patched.split('\n');
    check(before.size() == after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        bool isReplacement = false;
        for (const VehicleEntry &entry : vehicleTable())
            isReplacement |= selected.test(std::size_t(entry.index)) &&
                             after[i].startsWith(bytes(entry.replacementLine)) &&
                             before[i].startsWith(bytes(entry.key));
        check(isReplacement);
    }
    return 0;
}
