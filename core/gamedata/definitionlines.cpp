#include "gamedata/definitionlines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

// The sections of a definitions file; a line that opens none outside them
// is passed over.
constexpr std::array<std::string_view, 8> sectionWords{"objs", "tobj", "weap", "hier",
                                                       "cars", "peds", "path", "2dfx"};

bool isClassWord(QByteArrayView word)
{
    return word == "ignore" || classIndexOf(word) >= 0;
}

// How many words GTA III's vehicle lines of a kind have, their class
// seventh; 0 for a kind it has none of.
int thirdsWordCount(QByteArrayView kind)
{
    if (kind == "car")
        return 12;
    if (kind == "boat" || kind == "heli")
        return 10;
    if (kind == "plane")
        return 11;
    return 0;
}

// Words a line is looked at for: the shapes need its count past the 13 of
// Vice City's longest.
constexpr int WordsLookedAt = 16;

} // namespace

int classIndexOf(QByteArrayView word)
{
    for (std::size_t c = 0; c < GameClasses.size(); ++c) {
        if (word == view(GameClasses[c]))
            return int(c);
    }
    return -1;
}

QByteArrayView nextWord(QByteArrayView line, qsizetype &from)
{
    const qsizetype size = line.size();
    while (from < size && isBlankToTheLoader(line[from])) {
        if (line[from] == '\0')
            from = size;
        else
            ++from;
    }
    const qsizetype start = from;
    while (from < size && !isBlankToTheLoader(line[from]))
        ++from;
    const QByteArrayView word = line.sliced(start, from - start);
    if (from < size && line[from] == '\0')
        from = size;
    return word;
}

qsizetype DefinitionsReader::read(QByteArrayView text, bool atEnd)
{
    const qsizetype size = text.size();
    // The next CR and the next LF, each searched again only once passed:
    // every byte is read about once, whichever breaks the file uses.
    const auto next = [text, size](char c, qsizetype from) {
        const void *hit = std::memchr(text.data() + from, c, std::size_t(size - from));
        return hit ? qsizetype(static_cast<const char *>(hit) - text.data()) : size;
    };
    qsizetype cr = -1, lf = -1, from = 0;
    while (from < size) {
        if (cr < from)
            cr = next('\r', from);
        if (lf < from)
            lf = next('\n', from);
        const qsizetype to = std::min(cr, lf);
        const bool unfinished = !atEnd && (to == size || (to == cr && to + 1 == size));
        if (unfinished && to - from <= LongestLine)
            break; // the rest of it comes with the next text
        const bool whole = !continuing && to - from <= LongestLine;
        qsizetype piece = from;
        for (; to - piece > LongestLine; piece += LongestLine)
            readLine(text.sliced(piece, LongestLine), offset + piece, false);
        if (unfinished) {
            // Only the whole pieces of a line that goes on: the next text
            // starts where the game's next read does.
            continuing = true;
            from = piece;
            break;
        }
        readLine(text.sliced(piece, to - piece), offset + piece, whole);
        continuing = false;
        from = to + (to == cr && to + 1 == lf ? 2 : 1);
    }
    from = std::min(from, size);
    offset += from;
    return from;
}

void DefinitionsReader::readLine(QByteArrayView line, qsizetype from, bool whole)
{
    // Most lines are comments, and in a big file nearly all: one starting
    // with "#" is passed over at its first byte.
    if (!line.isEmpty() && line.front() == '#')
        return;
    qsizetype at = 0;
    const QByteArrayView first = nextWord(line, at);
    if (first.isEmpty() || first.front() == '#')
        return;
    if (section == Section::None) {
        for (const std::string_view word : sectionWords) {
            if (first.startsWith(view(word))) {
                section = word == "cars" ? Section::Cars : Section::Other;
                found.sections = true;
                found.cars = found.cars || section == Section::Cars;
                break;
            }
        }
        return;
    }
    if (first.startsWith("end")) {
        section = Section::None;
        return;
    }
    if (section != Section::Cars)
        return;

    if (unfound > 0 && first.size() <= 3) {
        for (const VehicleEntry &entry : vehicleTable()) {
            LineSpan &span = found.vehicles[std::size_t(entry.index)];
            if (!span.found() && first == view(entry.key)) {
                span = {from, line.size(), whole};
                --unfound;
            }
        }
    }
    // The id, a number, and the class, the eighth word; a line short of it,
    // or whose id is no number, is no model to count.
    bool numbered = false;
    (void)first.toInt(&numbered);
    if (!numbered)
        return;
    std::array<QByteArrayView, WordsLookedAt> words{first};
    int count = 1;
    while (count < WordsLookedAt) {
        const QByteArrayView word = nextWord(line, at);
        if (word.isEmpty())
            break;
        words[std::size_t(count++)] = word;
    }
    if (count < WordsLookedAt && !nextWord(line, at).isEmpty())
        ++count; // more words than any vehicle line has: neither shape
    if (count > TrafficClassField) {
        if (const int c = classIndexOf(words[TrafficClassField]); c >= 0)
            ++found.classes[std::size_t(c)];
        if (isClassWord(words[TrafficClassField]))
            ++found.viceCityLines;
    }
    if (count > 6 && isClassWord(words[6]) && count == thirdsWordCount(words[3]))
        ++found.thirdLines;
}

DefinitionsScan scanDefinitions(QByteArrayView text)
{
    DefinitionsReader reader;
    reader.read(text, true);
    return reader.scan();
}

std::optional<Fields> fieldsOf(QByteArrayView line)
{
    Fields fields;
    qsizetype at = 0;
    for (QByteArrayView &field : fields) {
        field = nextWord(line, at);
        if (field.isEmpty())
            return std::nullopt;
    }
    if (!nextWord(line, at).isEmpty())
        return std::nullopt;
    return fields;
}

VehicleClasses vehicleClassesOf(QByteArrayView text, const DefinitionsScan &scan)
{
    VehicleClasses classes;
    for (std::size_t i = 0; i < VehicleCount; ++i) {
        const LineSpan &span = scan.vehicles[i];
        if (!span.found())
            continue;
        const std::optional<Fields> fields =
            span.whole ? fieldsOf(text.sliced(span.from, span.length)) : std::nullopt;
        classes[i] = fields ? (*fields)[TrafficClassField].toByteArray() : QByteArray();
    }
    return classes;
}

VehicleClasses vehicleClassesIn(QByteArrayView text)
{
    return vehicleClassesOf(text, scanDefinitions(text));
}

} // namespace velmora
