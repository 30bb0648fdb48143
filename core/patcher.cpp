#include "patcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace velmora {

namespace {

QByteArrayView view(std::string_view s)
{
    return QByteArrayView(s.data(), qsizetype(s.size()));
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

// Where a line stands in its text, line break excluded.
struct Span {
    qsizetype from = -1, length = 0;
    bool found() const { return from >= 0; }
};

QByteArrayView lineAt(QByteArrayView text, Span line)
{
    return text.sliced(line.from, line.length);
}

// The key a line would define: its first field, blanks trimmed.
QByteArrayView keyOf(QByteArrayView line)
{
    const qsizetype comma = line.indexOf(',');
    return comma < 0 ? QByteArrayView() : trimmed(line.first(comma));
}

// Each vehicle's line: the first whose key is the vehicle's. One pass over
// the lines, ending once every vehicle has one.
std::array<Span, VehicleCount> vehicleLines(QByteArrayView text)
{
    std::array<Span, VehicleCount> lines{};
    std::size_t left = VehicleCount;
    const qsizetype size = text.size();
    // The next CR and the next LF, each searched again only once passed:
    // every byte is read about once, whichever breaks the file uses.
    const auto next = [text, size](char c, qsizetype from) {
        const void *hit = std::memchr(text.data() + from, c, std::size_t(size - from));
        return hit ? qsizetype(static_cast<const char *>(hit) - text.data()) : size;
    };
    // Most lines are other vehicles, comments and sections: one whose first
    // byte can start no key is passed over without a look at its fields.
    static const std::array<bool, 256> startsAKey = [] {
        std::array<bool, 256> starts{};
        starts[std::uint8_t(' ')] = starts[std::uint8_t('\t')] = true;
        for (const VehicleEntry &entry : vehicleTable())
            starts[std::uint8_t(entry.key.front())] = true;
        return starts;
    }();
    qsizetype cr = -1, lf = -1;
    for (qsizetype from = 0; from < size && left > 0;) {
        if (cr < from)
            cr = next('\r', from);
        if (lf < from)
            lf = next('\n', from);
        const qsizetype to = std::min(cr, lf);
        if (startsAKey[std::uint8_t(text[from])]) {
            const QByteArrayView key = keyOf(text.sliced(from, to - from));
            for (const VehicleEntry &entry : vehicleTable()) {
                Span &line = lines[std::size_t(entry.index)];
                if (!line.found() && key == view(entry.key)) {
                    line = {from, to - from};
                    --left;
                }
            }
        }
        from = to + (to == cr && to + 1 == lf ? 2 : 1);
    }
    return lines;
}

// Each field's text, blanks trimmed, of a line of exactly FieldCount
// non-empty fields.
using Fields = std::array<QByteArrayView, FieldCount>;

std::optional<Fields> fieldsOf(QByteArrayView line)
{
    Fields fields;
    qsizetype from = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const bool last = f + 1 == fields.size();
        const qsizetype comma = last ? line.size() : line.indexOf(',', from);
        if (comma < 0)
            return std::nullopt;
        fields[f] = trimmed(line.sliced(from, comma - from));
        if (fields[f].isEmpty() || (last && fields[f].contains(',')))
            return std::nullopt;
        from = comma + 1;
    }
    return fields;
}

// The line with the text of one of its fields (a view into it) replaced.
QByteArray withField(QByteArrayView line, QByteArrayView field, QByteArrayView text)
{
    const qsizetype at = field.data() - line.data();
    QByteArray changed;
    changed.reserve(line.size() - field.size() + text.size());
    changed.append(line.first(at)).append(text).append(line.sliced(at + field.size()));
    return changed;
}

// Whether a line holds the entry's values in every field but the class.
bool holdsTheEntrysValues(const Fields &fields, const VehicleEntry &entry)
{
    const std::optional<Fields> ours = fieldsOf(view(entry.replacementLine));
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f != std::size_t(TrafficClassField) && fields[f] != (*ours)[f])
            return false;
    }
    return true;
}

// What an Add makes of a vehicle's line.
struct LineEdit {
    LineState state = LineState::Missing;
    QByteArray line; // the new line, for Stock and Modded
};

LineEdit editOf(QByteArrayView line, const VehicleEntry &entry)
{
    const std::optional<Fields> fields = fieldsOf(line);
    if (!fields)
        return {LineState::Unusable, {}};
    const QByteArrayView now = (*fields)[TrafficClassField];
    if (now == view(entry.trafficClass))
        return {LineState::InTraffic, {}};
    if (line.size() == entry.spanLength && holdsTheEntrysValues(*fields, entry))
        return {LineState::Stock, view(entry.replacementLine).toByteArray()};
    QByteArray modded = withField(line, now, view(entry.trafficClass));
    // The game would cut a line that grew past what it reads.
    if (modded.size() > LongestLine)
        return {LineState::Unusable, {}};
    return {LineState::Modded, modded};
}

struct Replacement {
    Span line;
    QByteArray text;
};

// The text with the lines replaced, whatever order they come in.
QByteArray withLines(QByteArrayView text, std::vector<Replacement> replacements)
{
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.line.from < b.line.from; });
    qsizetype size = text.size();
    for (const Replacement &r : replacements)
        size += r.text.size() - r.line.length;
    QByteArray joined;
    joined.reserve(size);
    qsizetype copied = 0;
    for (const Replacement &r : replacements) {
        joined.append(text.sliced(copied, r.line.from - copied)).append(r.text);
        copied = r.line.from + r.line.length;
    }
    joined.append(text.sliced(copied));
    return joined;
}

} // namespace

PatchResult patchDefinitions(const QByteArray &original, Selection selected)
{
    using Status = PatchResult::Status;
    // Every vehicle's line is looked at, so that the caller knows which the
    // file holds; only the selected ones change.
    const std::array<Span, VehicleCount> lines = vehicleLines(original);
    std::array<LineEdit, VehicleCount> edits{};
    PatchResult result;
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        if (lines[i].found())
            edits[i] = editOf(lineAt(original, lines[i]), entry);
        result.states[i] = edits[i].state;
    }

    std::vector<Replacement> replacements;
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        if (!selected.test(i))
            continue;
        switch (edits[i].state) {
        case LineState::Missing:
            return {Status::KeyMissing, {}, false, entry.index, result.states};
        case LineState::Unusable:
            return {Status::LineDiffers, {}, false, entry.index, result.states};
        case LineState::Stock:
        case LineState::Modded:
            replacements.push_back({lines[i], edits[i].line});
            break;
        case LineState::InTraffic:
            break;
        }
    }
    result.changed = !replacements.empty();
    result.text = result.changed ? withLines(original, std::move(replacements)) : original;
    return result;
}

std::array<LineState, VehicleCount> lineStates(const QByteArray &text)
{
    return patchDefinitions(text, Selection()).states;
}

RestoreResult restoreLines(const QByteArray &current, const QByteArray &backup)
{
    const std::array<Span, VehicleCount> now = vehicleLines(current);
    const std::array<Span, VehicleCount> before = vehicleLines(backup);
    RestoreResult result;
    std::vector<Replacement> replacements;
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        LineRestore &outcome = result.vehicles[i];
        if (!before[i].found()) {
            if (now[i].found())
                outcome = LineRestore::NotInBackup;
            continue;
        }
        const QByteArrayView old = lineAt(backup, before[i]);
        const std::optional<Fields> oldFields = fieldsOf(old);
        if (!oldFields) {
            outcome = LineRestore::CutInBackup;
            continue;
        }
        if (!now[i].found()) {
            outcome = LineRestore::NotInFile;
            continue;
        }
        const QByteArrayView line = lineAt(current, now[i]);
        const std::optional<Fields> fields = fieldsOf(line);
        if (!fields) {
            outcome = LineRestore::DamagedInFile;
            continue;
        }
        if (line == old)
            continue;
        const LineEdit add = editOf(old, entry);
        const bool madeByAnAdd = add.state == LineState::Stock || add.state == LineState::Modded;
        if (madeByAnAdd && add.line == line) {
            outcome = LineRestore::LineBack;
            replacements.push_back({now[i], old.toByteArray()});
            continue;
        }
        const QByteArrayView oldClass = (*oldFields)[TrafficClassField];
        const QByteArrayView nowClass = (*fields)[TrafficClassField];
        if (nowClass == oldClass)
            continue;
        // Only the class an Add writes is Velmora's to take back.
        if (nowClass != view(entry.trafficClass)) {
            outcome = LineRestore::OtherClass;
            continue;
        }
        QByteArray restored = withField(line, nowClass, oldClass);
        if (restored.size() > LongestLine) {
            outcome = LineRestore::TooLong;
            continue;
        }
        outcome = LineRestore::ClassBack;
        replacements.push_back({now[i], restored});
    }
    result.changed = !replacements.empty();
    result.text = result.changed ? withLines(current, std::move(replacements)) : current;
    return result;
}

} // namespace velmora
