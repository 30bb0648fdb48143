#pragma once

#include "gamedata/vehicletable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <optional>
#include <string_view>

namespace velmora {

// How the game's loader reads an IDE file, for every part of Velmora that looks at one.
// Lines end at LF, CR LF or a lone CR (the game runs lone-CR lines together, but such a file is
// broken for it anyway and editors show them as lines); 255 bytes are read at a time. Commas and
// bytes below a space or past ASCII (signed char) are blanks, a NUL ends the line, a first word
// starting "#" is a comment. A section opens with a line starting with its word and closes with
// one starting "end": only first letters are compared.

// In the loader's order; "ignore" puts a model in none ("bicycle" is San Andreas's). An unknown
// name is not counted: the model keeps whatever class it had, which the file does not say.
inline constexpr std::array<std::string_view, 11> GameClasses{
    "normal", "poorfamily", "richfamily", "executive",   "worker",    "big",
    "taxi",   "moped",      "motorbike",  "leisureboat", "workerboat"};

// A table's text as bytes, to compare with a file's.
inline QByteArrayView view(std::string_view s)
{
    return QByteArrayView(s.data(), qsizetype(s.size()));
}

// A blank between words to the loader: a comma, or a byte below a space or
// past ASCII (its char is signed).
inline bool isBlankToTheLoader(char c)
{
    return c == ',' || quint8(c) <= ' ' || quint8(c) >= 0x80;
}

// Models per class, in GameClasses' order.
using ClassTally = std::array<int, GameClasses.size()>;

// The class's place in GameClasses, the comparison exact as the engine's;
// -1 for a word that is none of them ("ignore" among those).
int classIndexOf(QByteArrayView word);

// The word of line at from or after it, from moved past it; empty at the
// line's end (its end, or a NUL).
QByteArrayView nextWord(QByteArrayView line, qsizetype &from);

// Where a vehicle's line stands in a text, line break excluded.
struct LineSpan {
    qsizetype from = -1, length = 0;
    bool whole = true; // false: a piece of a line longer than the game reads at a time
    bool found() const { return from >= 0; }
};

// What one pass over a definitions text finds.
struct DefinitionsScan {
    // Each vehicle's line: the first in a "cars" section whose first word is
    // its id.
    std::array<LineSpan, VehicleCount> vehicles{};
    // Every "cars" line with a number for its id, by the class word the
    // loader reads, its eighth.
    ClassTally classes{};
    bool sections = false; // some section of a definitions file opened
    bool cars = false;     // a "cars" section among them
    // Lines of a "cars" section in Vice City's shape (its class eighth, after
    // the anims) and in GTA III's (no anims, the class seventh).
    int viceCityLines = 0, thirdLines = 0;

    // GTA III's file (vehicle lines without Vice City's anims), or San Andreas's, which keeps
    // its vehicles elsewhere and has no "cars" section.
    bool otherGame() const { return sections && (!cars || (thirdLines > 0 && viceCityLines == 0)); }
};

// Reads a definitions text in pieces, for a file read a part at a time.
class DefinitionsReader {
public:
    // text follows what was read before; unless atEnd, an unfinished last line is left for the
    // next call to start with. Returns how many bytes were read.
    qsizetype read(QByteArrayView text, bool atEnd);
    const DefinitionsScan &scan() const { return found; }

private:
    void readLine(QByteArrayView line, qsizetype from, bool whole);

    DefinitionsScan found;
    enum class Section { None, Cars, Other } section = Section::None;
    qsizetype offset = 0;    // of the next call's text in the whole
    bool continuing = false; // the next text goes on with a line too long to be whole
    std::size_t unfound = VehicleCount;
};

// One pass over a whole text.
DefinitionsScan scanDefinitions(QByteArrayView text);

// The words of a vehicle's line, which has exactly FieldCount of them.
using Fields = std::array<QByteArrayView, FieldCount>;
std::optional<Fields> fieldsOf(QByteArrayView line);

// Each vehicle's class as its line in a text holds it: none without a line,
// empty for a line that is not a whole vehicle line.
using VehicleClasses = std::array<std::optional<QByteArray>, VehicleCount>;
VehicleClasses vehicleClassesOf(QByteArrayView text, const DefinitionsScan &scan);
VehicleClasses vehicleClassesIn(QByteArrayView text);

} // namespace velmora
