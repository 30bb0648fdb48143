// Input: the selection byte, then the file. The one-pass patcher against a plainer
// reading (lines and words first, splices last line first), then the invariants of a
// patch and of a restore either way.
#include "gamedata/patcher.h"

#include <QList>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace velmora;

namespace {

// The outcome that the plain reading expects of patchDefinitions. The text is filled only for
// Patched, and failedIndex stays -1 unless one entry stopped the patch.
struct Reference {
    PatchResult::Status status = PatchResult::Status::Patched;
    int failedIndex = -1;
    std::string text;
};

bool isBreak(char c)
{
    return c == '\r' || c == '\n';
}

// A line as the game reads it: at most LongestLine bytes of a text line.
struct GameLine {
    // A from of npos means that no line was found; linesIn relies on it to take only the first
    // match, and reference to report KeyMissing.
    std::size_t from = std::string::npos, to = 0; // its break excluded
    // False for every piece of a text line longer than LongestLine, the first piece included, so
    // reference can refuse a vehicle whose line the game would cut.
    bool whole = true;
};

// The text cut into its lines first, and then each into the game's reads.
std::vector<GameLine> gameLines(const std::string &text)
{
    std::vector<GameLine> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find_first_of("\r\n", from);
        if (to == std::string::npos)
            to = text.size();
        const bool whole = to - from <= std::size_t(LongestLine);
        // The test piece == from lets an empty line through as one empty piece. A line of exactly
        // LongestLine bytes also gives one piece, as the next step lands on its end.
        for (std::size_t piece = from; piece < to || piece == from; piece += LongestLine)
            lines.push_back({piece, std::min(to, piece + LongestLine), whole});
        // CR LF counts as one break, but LF CR as two, with an empty line between. For a last line
        // without a break, from moves past the size and the loop ends.
        from = to + (text.compare(to, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// As the game splits them: blanks made spaces in a copy that ends at its first NUL.
std::vector<std::string> wordsOf(std::string_view line)
{
    std::string spaced(line.substr(0, line.find('\0')));
    for (char &c : spaced) {
        // The casts matter where char is signed: a byte such as 0xE9 would be negative there and
        // fail the comparison with 0x80. As commas become blanks too, "a,,b" gives two words and
        // no empty one.
        if (c == ',' || std::uint8_t(c) <= ' ' || std::uint8_t(c) >= 0x80)
            c = ' ';
    }
    std::vector<std::string> words;
    for (std::size_t at = spaced.find_first_not_of(' '); at != std::string::npos;
         at = spaced.find_first_not_of(' ', at)) {
        const std::size_t end = std::min(spaced.find(' ', at), spaced.size());
        words.push_back(spaced.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string_view lineText(const std::string &text, const GameLine &line)
{
    // Returns a view into text, so text must stay unmodified while the view is in use; reference
    // splices only after its last use.
    return std::string_view(text).substr(line.from, line.to - line.from);
}

bool startsWith(const std::string &word, std::string_view start)
{
    // A prefix is enough, so linesIn takes "carsx" for the start of a cars section and "ending"
    // for the end of one. A word shorter than start never matches.
    return word.compare(0, start.size(), start) == 0;
}

bool isClassWord(const std::string &word)
{
    for (const char *name : {"ignore", "normal", "poorfamily", "richfamily", "executive", "worker",
                             "big", "taxi", "moped", "motorbike", "leisureboat", "workerboat"}) {
        if (word == name)
            return true;
    }
    return false;
}

// Each vehicle's line, and whether the text is another game's.
struct Lines {
    std::array<GameLine, VehicleCount> vehicles{};
    bool otherGame = false;
};

// Walks the lines as a small state machine: outside a section only a section name counts, inside
// one only "end" and, in cars, the vehicle lines. Vehicles outside a cars section are therefore
// never found.
Lines linesIn(const std::string &text)
{
    Lines found;
    bool sections = false, cars = false, inCars = false, inSection = false;
    // Counts of the cars lines that have a class word at index 7 (vice) or at index 6 with a
    // fitting word count (third).
    int vice = 0, third = 0;
    for (const GameLine &line : gameLines(text)) {
        const std::vector<std::string> words = wordsOf(lineText(text, line));
        if (words.empty() || words[0][0] == '#')
            continue;
        if (!inSection) {
            for (const char *section :
                 {"objs", "tobj", "weap", "hier", "cars", "peds", "path", "2dfx"}) {
                if (!inSection && startsWith(words[0], section)) {
                    inSection = sections = true;
                    inCars = std::string_view(section) == "cars";
                    cars = cars || inCars;
                }
            }
            continue;
        }
        if (startsWith(words[0], "end")) {
            inSection = inCars = false;
            continue;
        }
        if (!inCars)
            continue;
        for (const VehicleEntry &entry : vehicleTable()) {
            GameLine &vehicle = found.vehicles[std::size_t(entry.index)];
            // The first line with the key wins; later duplicates are ignored, even if the first
            // one turns out to be unusable.
            if (vehicle.from == std::string::npos && words[0] == entry.key)
                vehicle = line;
        }
        char *end = nullptr;
        const long id = std::strtol(words[0].c_str(), &end, 10);
        // Only lines whose whole first word is a number in int range count as evidence of the
        // game; "12x" stops at the x and is skipped.
        if (*end != '\0' || id < INT_MIN || id > INT_MAX)
            continue;
        vice += words.size() > 7 && isClassWord(words[7]);
        // The word count that a line of each type needs to count for third. With "car" at index 3
        // and "normal" at index 6, a line of 12 words counts and one of 13 does not. Other types
        // get 0, which no line with more than 6 words can equal.
        const std::size_t thirds = words.size() > 3 && words[3] == "car"     ? 12
                                   : words.size() > 3 && words[3] == "plane" ? 11
                                   : words.size() > 3 && (words[3] == "boat" || words[3] == "heli")
                                       ? 10
                                       : 0;
        third += words.size() > 6 && isClassWord(words[6]) && words.size() == thirds;
    }
    // A text without any section is not called another game's; it ends in KeyMissing if anything
    // is selected. One line counted for vice outweighs any number counted for third.
    found.otherGame = sections && (!cars || (third > 0 && vice == 0));
    return found;
}

// Takes text by value because the splices are made in it. The check for another game comes before
// the selection is looked at, so it applies even when nothing is selected.
Reference reference(std::string text, Selection selected)
{
    const Lines lines = linesIn(text);
    if (lines.otherGame)
        return {PatchResult::Status::OtherGame, -1, {}};
    std::map<std::size_t, std::pair<std::size_t, std::string>> splices; // from: (to, new line)
    // Table order decides which failure is reported: with entries 2 and 5 both failing, the index
    // is 2, wherever their lines stand in the file.
    for (const VehicleEntry &entry : vehicleTable()) {
        if (!selected.test(std::size_t(entry.index)))
            continue;
        const GameLine &found = lines.vehicles[std::size_t(entry.index)];
        if (found.from == std::string::npos)
            return {PatchResult::Status::KeyMissing, entry.index, {}};
        const std::string_view line = lineText(text, found);
        const std::vector<std::string> words = wordsOf(line);
        if (!found.whole || words.size() != std::size_t(FieldCount))
            return {PatchResult::Status::LineDiffers, entry.index, {}};
        const std::string &now = words[TrafficClassField];
        if (now == entry.trafficClass)
            continue;
        const std::vector<std::string> ours = wordsOf(entry.replacementLine);
        bool stockValues = true;
        for (int f = 0; f < FieldCount; ++f)
            stockValues = stockValues && (f == TrafficClassField || words[f] == ours[f]);
        std::string changed;
        // Only a line with both the stock length and the stock values is replaced whole. Any other
        // usable line keeps its own values and spacing, and just its class word changes.
        if (line.size() == std::size_t(entry.spanLength) && stockValues) {
            changed = entry.replacementLine;
        } else {
            // The class word: the eighth run of bytes that are no blanks.
            std::size_t at = 0;
            // Each search starts right after the previous word, where only blanks come before the
            // next one, so it can't hit an equal word elsewhere. The last round doesn't step over
            // its word, which leaves at on the class word's first byte.
            for (int w = 0; w <= TrafficClassField; ++w) {
                at = line.find(words[std::size_t(w)], at);
                if (w < TrafficClassField)
                    at += words[std::size_t(w)].size();
            }
            changed = std::string(line.substr(0, at)) + std::string(entry.trafficClass) +
                      std::string(line.substr(at + now.size()));
            if (changed.size() > std::size_t(LongestLine))
                return {PatchResult::Status::LineDiffers, entry.index, {}};
        }
        splices[found.from] = {found.to, changed};
    }
    // Going from the last line to the first keeps the remaining offsets valid: if the line at 10
    // grew before the one at 50 was replaced, 50 would no longer be that line's start.
    for (auto it = splices.rbegin(); it != splices.rend(); ++it)
        text.replace(it->first, it->second.first - it->first, it->second.second);
    return {PatchResult::Status::Patched, -1, text};
}

struct Line {
    QByteArray text;
    QByteArray end; // its line break: CR LF, LF, CR or nothing
};

// Keeps each line's break beside its text, so that a patch that altered a break is noticed. Unlike
// gameLines, it doesn't cut long lines.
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
        // Steps over the LF of a CR LF; for a single-byte break it adds 0.
        i += line.end.size() - 1;
        lines.append(line);
        line = {};
    }
    if (!line.text.isEmpty())
        lines.append(line);
    return lines;
}

// Aborts so that the fuzzer records the input as a crash; unlike assert, it also works in builds
// with NDEBUG.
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
    // Bit i selects entry i, so a first byte of 5 selects entries 0 and 2.
    const Selection selected(data[0]);
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const PatchResult result = patchDefinitions(text, selected);
    const Reference expected = reference(text.toStdString(), selected);

    check(result.status == expected.status);
    check(result.failedIndex == expected.failedIndex);
    // Compared before the status is looked at: the states must cover unselected vehicles too, and
    // be filled even when the patch is refused.
    check(result.states == lineStates(text));
    if (result.status != PatchResult::Status::Patched) {
        check(result.text.isEmpty());
        return 0;
    }
    const QByteArray &patched = result.text;
    check(patched.toStdString() == expected.text);
    check(result.changed == (patched != text));
    // Only the selected vehicles' lines change, each still defining its vehicle.
    const QList<Line> before = linesOf(text);
    const QList<Line> after = linesOf(patched);
    // Equal counts also make it valid to index after with the positions of before in the loop
    // below.
    check(before.size() == after.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        check(before[i].end == after[i].end);
        if (before[i].text == after[i].text)
            continue;
        bool isTheVehicles = false;
        for (const VehicleEntry &entry : vehicleTable()) {
            const auto idOf = [](const QByteArray &line) {
                const std::vector<std::string> words = wordsOf(line.toStdString());
                return words.empty() ? std::string() : words[0];
            };
            // The id must match before and after, so a patch that damaged the first word of a
            // selected line fails here as well.
            isTheVehicles |= selected.test(std::size_t(entry.index)) &&
                             idOf(before[i].text) == entry.key && idOf(after[i].text) == entry.key;
        }
        check(isTheVehicles);
    }

    // A restore from the text as it was undoes exactly this Add, nothing else.
    const RestoreResult restored = restoreLines(patched, text);
    check(restored.text == text);
    check(restored.changed == result.changed);
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        // A selected vehicle that was already InTraffic was not changed by the Add, so the restore
        // must not report LineBack for it.
        const bool changedByTheAdd = selected.test(i) && (result.states[i] == LineState::Stock ||
                                                          result.states[i] == LineState::Modded);
        check((restored.vehicles[i] == LineRestore::LineBack) == changedByTheAdd);
    }
    // Backwards, every changed line holds a class the restore never wrote: nothing moves.
    const RestoreResult reverse = restoreLines(text, patched);
    check(!reverse.changed && reverse.text == text);
    for (const VehicleEntry &entry : vehicleTable()) {
        const auto i = std::size_t(entry.index);
        const bool changedByTheAdd = selected.test(i) && (result.states[i] == LineState::Stock ||
                                                          result.states[i] == LineState::Modded);
        check((reverse.vehicles[i] == LineRestore::OtherClass) == changedByTheAdd);
    }
    // With the same text on both sides there is nothing to put back, whatever classes its lines
    // hold.
    const RestoreResult again = restoreLines(text, text);
    check(!again.changed && again.text == text);
    return 0;
}
