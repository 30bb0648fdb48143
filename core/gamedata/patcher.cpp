#include "gamedata/patcher.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace velmora {

namespace {

QByteArrayView lineAt(QByteArrayView text, LineSpan line)
{
    return text.sliced(line.from, line.length);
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

// The fields of a vehicle's line at span, where it is a whole one: the game
// reads a line longer than it takes at a time as several.
std::optional<Fields> wholeFields(QByteArrayView text, LineSpan span)
{
    return span.whole ? fieldsOf(lineAt(text, span)) : std::nullopt;
}

LineEdit editOf(QByteArrayView line, const std::optional<Fields> &fields, const VehicleEntry &entry)
{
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
    LineSpan line;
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
    // One pass finds every vehicle's line, so that the caller knows which
    // the file holds, and counts the classes; only the selected lines change.
    const DefinitionsScan scan = scanDefinitions(original);
    PatchResult result;
    result.classesBefore = result.classesAfter = scan.classes;
    result.classes = vehicleClassesOf(original, scan);
    if (scan.otherGame()) {
        result.states.fill(LineState::OtherGame);
        result.status = Status::OtherGame;
        return result;
    }
    std::array<LineEdit, VehicleCount> edits{};
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        const LineSpan &line = scan.vehicles[i];
        if (line.found())
            edits[i] = editOf(lineAt(original, line), wholeFields(original, line), entry);
        result.states[i] = edits[i].state;
    }

    std::vector<Replacement> replacements;
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        if (!selected.test(i))
            continue;
        const LineState state = edits[i].state;
        if (state == LineState::Missing)
            return {Status::KeyMissing, {}, false, entry.index, result.states};
        if (state == LineState::Unusable)
            return {Status::LineDiffers, {}, false, entry.index, result.states};
        if (state != LineState::Stock && state != LineState::Modded)
            continue; // in traffic already
        replacements.push_back({scan.vehicles[i], edits[i].line});
        // The line leaves its class for the entry's.
        if (const int old = classIndexOf(*result.classes[i]); old >= 0)
            --result.classesAfter[std::size_t(old)];
        ++result.classesAfter[std::size_t(classIndexOf(view(entry.trafficClass)))];
        result.classes[i] = view(entry.trafficClass).toByteArray();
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
    const DefinitionsScan now = scanDefinitions(current);
    RestoreResult result;
    if (now.otherGame()) {
        result.text = current;
        result.otherGame = true;
        return result;
    }
    const DefinitionsScan before = scanDefinitions(backup);
    std::vector<Replacement> replacements;
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        LineRestore &outcome = result.vehicles[i];
        if (!before.vehicles[i].found()) {
            if (now.vehicles[i].found())
                outcome = LineRestore::NotInBackup;
            continue;
        }
        const QByteArrayView old = lineAt(backup, before.vehicles[i]);
        const std::optional<Fields> oldFields = wholeFields(backup, before.vehicles[i]);
        if (!oldFields) {
            outcome = LineRestore::CutInBackup;
            continue;
        }
        if (!now.vehicles[i].found()) {
            outcome = LineRestore::NotInFile;
            continue;
        }
        const QByteArrayView line = lineAt(current, now.vehicles[i]);
        const std::optional<Fields> fields = wholeFields(current, now.vehicles[i]);
        if (!fields) {
            outcome = LineRestore::DamagedInFile;
            continue;
        }
        if (line == old)
            continue;
        const LineEdit add = editOf(old, oldFields, entry);
        const bool madeByAnAdd = add.state == LineState::Stock || add.state == LineState::Modded;
        if (madeByAnAdd && add.line == line) {
            outcome = LineRestore::LineBack;
            replacements.push_back({now.vehicles[i], old.toByteArray()});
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
        replacements.push_back({now.vehicles[i], restored});
    }
    result.changed = !replacements.empty();
    result.text = result.changed ? withLines(current, std::move(replacements)) : current;
    return result;
}

} // namespace velmora
