#include "patcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace velmora {

namespace {

QByteArrayView view(std::string_view s)
{
    return QByteArrayView(s.data(), static_cast<qsizetype>(s.size()));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView field)
{
    while (!field.isEmpty() && isBlank(field.front()))
        field = field.sliced(1);
    while (!field.isEmpty() && isBlank(field.back()))
        field.chop(1);
    return field;
}

// Where a field's text stands in its line.
struct Span {
    qsizetype from = 0, length = 0;
};

using Fields = std::array<Span, FieldCount>;

// The text of each field of a line of exactly FieldCount non-empty fields.
std::optional<Fields> fieldsOf(QByteArrayView line)
{
    Fields fields{};
    int field = 0;
    qsizetype start = 0;
    for (qsizetype at = 0; at <= line.size(); ++at) {
        if (at < line.size() && line[at] != ',')
            continue;
        const QByteArrayView raw = line.sliced(start, at - start);
        const QByteArrayView text = trimmed(raw);
        if (text.isEmpty() || field == FieldCount)
            return std::nullopt;
        fields[std::size_t(field++)] = {start + (text.data() - raw.data()), text.size()};
        start = at + 1;
    }
    if (field != FieldCount)
        return std::nullopt;
    return fields;
}

QByteArrayView textOf(QByteArrayView line, Span field)
{
    return line.sliced(field.from, field.length);
}

// Whether a line holds the entry's values in every field but the class: the
// stock line, whatever its spacing.
bool holdsTheEntrysValues(QByteArrayView line, const Fields &fields, const VehicleEntry &entry)
{
    const QByteArrayView replacement = view(entry.replacementLine);
    const std::optional<Fields> theirs = fieldsOf(replacement);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f != std::size_t(TrafficClassField) &&
            textOf(line, fields[f]) != textOf(replacement, (*theirs)[f]))
            return false;
    }
    return true;
}

// What becomes of one vehicle's line.
struct LineEdit {
    LineState state = LineState::Missing;
    Span replaced;              // within the text
    QByteArrayView replacement; // what goes there
};

LineEdit editFor(qsizetype lineStart, QByteArrayView line, const VehicleEntry &entry)
{
    const std::optional<Fields> fields = fieldsOf(line);
    if (!fields)
        return {LineState::Unusable, {}, {}};
    const Span trafficClass = (*fields)[std::size_t(TrafficClassField)];
    const QByteArrayView now = textOf(line, trafficClass);
    const QByteArrayView wanted = view(entry.trafficClass);
    if (now == wanted)
        return {LineState::InTraffic, {}, {}};
    if (line.size() == entry.spanLength && holdsTheEntrysValues(line, *fields, entry))
        return {LineState::Stock, {lineStart, line.size()}, view(entry.replacementLine)};
    // The game would cut a line that grew past what it reads.
    if (line.size() - now.size() + wanted.size() > LongestLine)
        return {LineState::Unusable, {}, {}};
    return {LineState::Modded, {lineStart + trafficClass.from, now.size()}, wanted};
}

// Where each line ends. memchr finds a line break many times faster than a
// loop over the bytes, which a large file shows; each kind of break has its
// own cursor, so that a file of CR alone is not searched to its end for an
// LF at every line.
class LineEnds {
public:
    explicit LineEnds(QByteArrayView text) : text(text) {}

    qsizetype from(qsizetype start)
    {
        if (nextLineFeed < start)
            nextLineFeed = find('\n', start);
        if (nextCarriageReturn < start)
            nextCarriageReturn = find('\r', start);
        return std::min(nextLineFeed, nextCarriageReturn);
    }

private:
    qsizetype find(char c, qsizetype start) const
    {
        const void *at = std::memchr(text.data() + start, c, std::size_t(text.size() - start));
        return at ? static_cast<const char *>(at) - text.data() : text.size();
    }

    QByteArrayView text;
    qsizetype nextLineFeed = -1;
    qsizetype nextCarriageReturn = -1;
};

// Every selected vehicle's line and what becomes of it, in one pass over the
// lines, stopping once all are found.
std::array<LineEdit, VehicleCount> findLines(QByteArrayView text, Selection selected)
{
    std::array<LineEdit, VehicleCount> edits{};
    Selection missing = selected;
    LineEnds lineEnds(text);
    qsizetype start = 0;
    while (missing.any() && start < text.size()) {
        const qsizetype end = lineEnds.from(start);
        const QByteArrayView line = text.sliced(start, end - start);
        const qsizetype comma = line.indexOf(',');
        const QByteArrayView id = comma < 0 ? QByteArrayView() : trimmed(line.first(comma));
        for (const VehicleEntry &entry : vehicleTable()) {
            const auto index = std::size_t(entry.index);
            if (missing.test(index) && id == view(entry.key)) {
                edits[index] = editFor(start, line, entry);
                missing.reset(index);
            }
        }
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n' && (start == end || text[end] == '\r'))
            ++start;
    }
    return edits;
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
    const std::array<LineEdit, VehicleCount> edits = findLines(text, selected);

    for (const VehicleEntry &entry : vehicleTable()) {
        const LineState state = edits[std::size_t(entry.index)].state;
        if (!selected.test(std::size_t(entry.index)))
            continue;
        if (state == LineState::Missing)
            return {Status::KeyMissing, {}, false, entry.index};
        if (state == LineState::Unusable)
            return {Status::LineDiffers, {}, false, entry.index};
    }

    // The pieces follow the file, whatever the entries' order.
    std::vector<LineEdit> ordered;
    for (const LineEdit &edit : edits) {
        if (edit.state == LineState::Stock || edit.state == LineState::Modded)
            ordered.push_back(edit);
    }
    std::sort(ordered.begin(), ordered.end(), [](const LineEdit &a, const LineEdit &b) {
        return a.replaced.from < b.replaced.from;
    });

    QList<QByteArrayView> pieces;
    qsizetype copied = 0;
    for (const LineEdit &edit : ordered) {
        pieces.append(text.sliced(copied, edit.replaced.from - copied));
        pieces.append(edit.replacement);
        copied = edit.replaced.from + edit.replaced.length;
    }
    pieces.append(text.sliced(copied));
    return {Status::Patched, pieces, !ordered.empty(), -1};
}

std::array<LineState, VehicleCount> lineStates(QByteArrayView text)
{
    const std::array<LineEdit, VehicleCount> edits = findLines(text, Selection().set());
    std::array<LineState, VehicleCount> states{};
    for (std::size_t i = 0; i < VehicleCount; ++i)
        states[i] = edits[i].state;
    return states;
}

} // namespace velmora
