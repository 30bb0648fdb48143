// The first input byte is the selection (bit i = entry i), the rest is the
// file. The patcher walks the text line by line; it is checked here against
// another reading of its rules, which starts from the key instead: find where
// the key stands at the start of a line, widen that to its line, count its
// commas, and splice the new line into a copy of the text, last line first.
// Then the invariants of a patch, and of a restore from the text as it was
// and the other way round.
#include "patcher.h"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace velmora;

namespace {

struct Reference {
    PatchResult::Status status = PatchResult::Status::Patched;
    int failedIndex = -1;
    std::string text;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

struct Found {
    std::size_t from = std::string::npos, to = 0; // the line, its break excluded
};

// Every place the key stands, in order: the first that has only blanks
// between it and the start of its line, and then blanks and a comma, is in
// the vehicle's line.
Found lineOf(const std::string &text, std::string_view key)
{
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        std::size_t from = at;
        while (from > 0 && isBlank(text[from - 1]))
            --from;
        if (from > 0 && !isBreak(text[from - 1]))
            continue;
        std::size_t after = at + key.size();
        while (after < text.size() && isBlank(text[after]))
            ++after;
        if (after == text.size() || text[after] != ',')
            continue;
        std::size_t to = after;
        while (to < text.size() && !isBreak(text[to]))
            ++to;
        return {from, to};
    }
    return {};
}

// The comma before field f (f > 0), or npos for field 0.
std::size_t commaBefore(std::string_view line, int f)
{
    std::size_t at = std::string_view::npos;
    for (int i = 0; i < f; ++i)
        at = line.find(',', at + 1);
    return at;
}

std::string_view field(std::string_view line, int f)
{
    const std::size_t start = f == 0 ? 0 : commaBefore(line, f) + 1;
    const std::size_t end = line.find(',', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool whole(std::string_view line)
{
    if (std::count(line.begin(), line.end(), ',') != FieldCount - 1)
        return false;
    for (int f = 0; f < FieldCount; ++f) {
        if (trim(field(line, f)).empty())
            return false;
    }
    return true;
}

Reference reference(std::string text, Selection selected)
{
    std::map<std::size_t, std::pair<std::size_t, std::string>> splices; // from: (to, new line)
    for (const VehicleEntry &entry : vehicleTable()) {
        if (!selected.test(std::size_t(entry.index)))
            continue;
        const Found found = lineOf(text, entry.key);
        if (found.from == std::string::npos)
            return {PatchResult::Status::KeyMissing, entry.index, {}};
        const std::string_view line =
            std::string_view(text).substr(found.from, found.to - found.from);
        if (!whole(line))
            return {PatchResult::Status::LineDiffers, entry.index, {}};
        const std::string_view now = trim(field(line, TrafficClassField));
        if (now == entry.trafficClass)
            continue;
        bool stockValues = true;
        for (int f = 0; f < FieldCount; ++f) {
            stockValues =
                stockValues && (f == TrafficClassField ||
                                trim(field(line, f)) == trim(field(entry.replacementLine, f)));
        }
        std::string changed;
        if (line.size() == std::size_t(entry.spanLength) && stockValues) {
            changed = entry.replacementLine;
        } else {
            const std::size_t classStart = commaBefore(line, TrafficClassField) + 1;
            const std::size_t at = classStart + line.substr(classStart).find(now);
            changed = std::string(line.substr(0, at)) + std::string(entry.trafficClass) +
                      std::string(line.substr(at + now.size()));
            if (changed.size() > std::size_t(LongestLine))
                return {PatchResult::Status::LineDiffers, entry.index, {}};
        }
        splices[found.from] = {found.to, changed};
    }
    for (auto it = splices.rbegin(); it != splices.rend(); ++it)
        text.replace(it->first, it->second.first - it->first, it->second.second);
    return {PatchResult::Status::Patched, -1, text};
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
        if (!isBreak(c)) {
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
    const Reference expected = reference(text.toStdString(), selected);

    check(result.status == expected.status);
    check(result.failedIndex == expected.failedIndex);
    check(result.states == lineStates(text));
    if (result.status != PatchResult::Status::Patched) {
        check(result.text.isEmpty());
        return 0;
    }
    const QByteArray &patched = result.text;
    check(patched.toStdString() == expected.text);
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
                return std::string(trim(field(line.toStdString(), 0)));
            };
            isTheVehicles |= selected.test(std::size_t(entry.index)) &&
                             idOf(before[i].text) == entry.key && idOf(after[i].text) == entry.key;
        }
        check(isTheVehicles);
    }

    // A restore from the text as it was undoes exactly this Add: every line
    // it changed goes back whole, and nothing else moves.
    const RestoreResult restored = restoreLines(patched, text);
    check(restored.text == text);
    check(restored.changed == result.changed);
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        const bool changedByTheAdd = selected.test(i) && (result.states[i] == LineState::Stock ||
                                                          result.states[i] == LineState::Modded);
        check((restored.vehicles[i] == LineRestore::LineBack) == changedByTheAdd);
    }
    // Nor does a restore take back a class it never wrote: with the text as
    // it was for the file and this Add's text for the backup, every line the
    // Add changed holds another program's class, and nothing moves.
    const RestoreResult reverse = restoreLines(text, patched);
    check(!reverse.changed && reverse.text == text);
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        const bool changedByTheAdd = selected.test(i) && (result.states[i] == LineState::Stock ||
                                                          result.states[i] == LineState::Modded);
        check((reverse.vehicles[i] == LineRestore::OtherClass) == changedByTheAdd);
    }
    const RestoreResult again = restoreLines(text, text);
    check(!again.changed && again.text == text);
    return 0;
}
