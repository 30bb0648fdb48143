// The first input byte is the selection (bit i = entry i), the rest is the
// file. The patcher is checked against the plainest reading of its rules:
// split the text into lines, find each vehicle's line, split it at its commas,
// decide, and put the lines back together.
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

QByteArray blankTrimmed(QByteArray field)
{
    while (!field.isEmpty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove(0, 1);
    while (!field.isEmpty() && (field.back() == ' ' || field.back() == '\t'))
        field.chop(1);
    return field;
}

struct Line {
    QByteArray text;
    QByteArray end; // its line break: CR LF, LF, CR or nothing
};

QList<Line> linesOf(const QByteArray &text)
{
    QList<Line> lines;
    Line line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line.text += c;
            continue;
        }
        line.end =
            (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : QByteArray(1, c);
        i += line.end.size() - 1;
        lines.append(line);
        line = {};
    }
    if (!line.text.isEmpty())
        lines.append(line);
    return lines;
}

Reference reference(const QByteArray &text, Selection selected)
{
    QList<Line> lines = linesOf(text);
    for (const VehicleEntry &entry : vehicleTable()) {
        if (!selected.test(std::size_t(entry.index)))
            continue;
        qsizetype found = -1;
        for (qsizetype i = 0; i < lines.size() && found < 0; ++i) {
            const QByteArray &line = lines[i].text;
            if (line.contains(',') &&
                blankTrimmed(line.left(line.indexOf(','))) == bytes(entry.key))
                found = i;
        }
        if (found < 0)
            return {PatchResult::Status::KeyMissing, entry.index, {}};
        QByteArray &line = lines[found].text;
        QByteArrayList parts = line.split(',');
        bool usable = parts.size() == FieldCount;
        for (const QByteArray &part : parts)
            usable = usable && !blankTrimmed(part).isEmpty();
        if (!usable)
            return {PatchResult::Status::LineDiffers, entry.index, {}};
        QByteArray &classPart = parts[TrafficClassField];
        const QByteArray now = blankTrimmed(classPart);
        if (now == bytes(entry.trafficClass))
            continue;
        QByteArrayList ours = bytes(entry.replacementLine).split(',');
        bool stockValues = true;
        for (int f = 0; f < FieldCount; ++f)
            stockValues = stockValues && (f == TrafficClassField ||
                                          blankTrimmed(parts[f]) == blankTrimmed(ours[f]));
        if (line.size() == entry.spanLength && stockValues) {
            line = bytes(entry.replacementLine);
            continue;
        }
        const qsizetype at = classPart.indexOf(now);
        classPart.replace(at, now.size(), bytes(entry.trafficClass));
        line = parts.join(',');
        if (line.size() > LongestLine)
            return {PatchResult::Status::LineDiffers, entry.index, {}};
    }
    QByteArray joined;
    for (const Line &line : lines)
        joined += line.text + line.end;
    return {PatchResult::Status::Patched, -1, joined};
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
    // Nothing but the selected vehicles' lines changed: the line count stays,
    // and every line that differs is one of theirs, still defining it.
    const QList<Line> before = linesOf(text);
    const QList<Line> after = linesOf(patched);
    check(before.size() == after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        check(before[i].end == after[i].end);
        if (before[i].text == after[i].text)
            continue;
        bool isTheVehicles = false;
        for (const VehicleEntry &entry : vehicleTable()) {
            const auto idOf = [](const QByteArray &line) {
                return blankTrimmed(line.left(line.indexOf(',')));
            };
            isTheVehicles |= selected.test(std::size_t(entry.index)) &&
                             idOf(before[i].text) == bytes(entry.key) &&
                             idOf(after[i].text) == bytes(entry.key);
        }
        check(isTheVehicles);
    }
    return 0;
}
