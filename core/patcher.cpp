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
    Span line;                  // the whole line, line break excluded
};

LineEdit editFor(qsizetype lineStart, QByteArrayView line, const VehicleEntry &entry)
{
    const Span whole{lineStart, line.size()};
    const std::optional<Fields> fields = fieldsOf(line);
    if (!fields)
        return {LineState::Unusable, {}, {}, whole};
    const Span trafficClass = (*fields)[std::size_t(TrafficClassField)];
    const QByteArrayView now = textOf(line, trafficClass);
    const QByteArrayView wanted = view(entry.trafficClass);
    if (now == wanted)
        return {LineState::InTraffic, {}, {}, whole};
    if (line.size() == entry.spanLength && holdsTheEntrysValues(line, *fields, entry))
        return {LineState::Stock, whole, view(entry.replacementLine), whole};
    // The game would cut a line that grew past what it reads.
    if (line.size() - now.size() + wanted.size() > LongestLine)
        return {LineState::Unusable, {}, {}, whole};
    return {LineState::Modded, {lineStart + trafficClass.from, now.size()}, wanted, whole};
}

// A line can only be a vehicle's if its first field starts with the first
// digit of a key. memchr jumps from one such digit to the next, each digit
// with a cursor of its own, so the comments, sections and filler between
// cost next to nothing. A digit counts only where it starts a line (blanks
// aside) and the key stands alone before the line's first comma: exactly the
// first field, so the first hit in the file is the vehicle's line.
std::array<LineEdit, VehicleCount> findLines(QByteArrayView text, Selection selected)
{
    std::array<LineEdit, VehicleCount> edits{};
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    // The cursors search one block at a time, so that the second one finds
    // the block in the cache where the first left it: a large file then
    // streams from memory once, not once per digit.
    constexpr std::ptrdiff_t Block = 64 * 1024;
    const char *blockEnd = begin;
    auto seek = [&blockEnd](char digit, const char *from) {
        const void *found =
            from < blockEnd ? std::memchr(from, digit, std::size_t(blockEnd - from)) : nullptr;
        return found ? static_cast<const char *>(found) : blockEnd;
    };
    struct Cursor {
        char digit;
        const char *next;
    };
    std::vector<Cursor> cursors;
    for (const VehicleEntry &entry : vehicleTable()) {
        const char digit = entry.key.front();
        if (selected.test(std::size_t(entry.index)) &&
            std::none_of(cursors.begin(), cursors.end(),
                         [digit](const Cursor &c) { return c.digit == digit; }))
            cursors.push_back({digit, begin});
    }

    Selection missing = selected;
    while (missing.any()) {
        auto cursor =
            std::min_element(cursors.begin(), cursors.end(),
                             [](const Cursor &a, const Cursor &b) { return a.next < b.next; });
        if (cursor == cursors.end())
            break;
        // Every cursor at the block's end: on to the next block.
        if (cursor->next == blockEnd) {
            if (blockEnd == end)
                break;
            const char *const from = blockEnd;
            blockEnd = end - blockEnd > Block ? blockEnd + Block : end;
            for (Cursor &c : cursors)
                c.next = seek(c.digit, from);
            continue;
        }
        const qsizetype at = cursor->next - begin;
        cursor->next = seek(cursor->digit, cursor->next + 1);

        qsizetype lineStart = at;
        while (lineStart > 0 && isBlank(text[lineStart - 1]))
            --lineStart;
        if (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r')
            continue;
        for (const VehicleEntry &entry : vehicleTable()) {
            const auto index = std::size_t(entry.index);
            const QByteArrayView key = view(entry.key);
            if (!missing.test(index) || !text.sliced(at).startsWith(key))
                continue;
            qsizetype after = at + key.size();
            while (after < text.size() && isBlank(text[after]))
                ++after;
            if (after == text.size() || text[after] != ',')
                continue;
            qsizetype lineEnd = after;
            while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r')
                ++lineEnd;
            edits[index] = editFor(lineStart, text.sliced(lineStart, lineEnd - lineStart), entry);
            missing.reset(index);
        }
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
    // Every vehicle's line is looked at, so that the caller knows which the
    // file holds; only the selected ones change.
    const std::array<LineEdit, VehicleCount> edits = findLines(text, Selection().set());
    std::array<LineState, VehicleCount> states{};
    for (std::size_t i = 0; i < VehicleCount; ++i)
        states[i] = edits[i].state;

    for (const VehicleEntry &entry : vehicleTable()) {
        const LineState state = states[std::size_t(entry.index)];
        if (!selected.test(std::size_t(entry.index)))
            continue;
        if (state == LineState::Missing)
            return {Status::KeyMissing, {}, false, entry.index, states};
        if (state == LineState::Unusable)
            return {Status::LineDiffers, {}, false, entry.index, states};
    }

    // The pieces follow the file, whatever the entries' order.
    std::vector<LineEdit> ordered;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        const LineEdit &edit = edits[i];
        if (selected.test(i) && (edit.state == LineState::Stock || edit.state == LineState::Modded))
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
    return {Status::Patched, pieces, !ordered.empty(), -1, states};
}

RestoreResult restoreLines(const QByteArray &current, const QByteArray &backup)
{
    const std::array<LineEdit, VehicleCount> now = findLines(current, Selection().set());
    const std::array<LineEdit, VehicleCount> before = findLines(backup, Selection().set());
    RestoreResult result;
    std::vector<std::pair<Span, QByteArrayView>> edits;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        if (before[i].state == LineState::Missing || now[i].state == LineState::Missing) {
            result.leftAlone.set(i);
            continue;
        }
        const QByteArrayView old =
            QByteArrayView(backup).sliced(before[i].line.from, before[i].line.length);
        if (QByteArrayView(current).sliced(now[i].line.from, now[i].line.length) == old)
            continue;
        edits.emplace_back(now[i].line, old);
        result.restored.set(i);
    }
    std::sort(edits.begin(), edits.end(),
              [](const auto &a, const auto &b) { return a.first.from < b.first.from; });
    qsizetype copied = 0;
    const QByteArrayView text(current);
    for (const auto &[line, old] : edits) {
        result.pieces.append(text.sliced(copied, line.from - copied));
        result.pieces.append(old);
        copied = line.from + line.length;
    }
    result.pieces.append(text.sliced(copied));
    return result;
}

std::array<LineState, VehicleCount> lineStates(const QByteArray &text)
{
    return patchDefinitions(text, Selection()).states;
}

} // namespace velmora
