#include "trafficclasses.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

namespace {

// The classes Vice City's loader puts a model into, in its order; "ignore"
// puts it into none. ("bicycle" is San Andreas's.) A name the loader does
// not know is not counted: it then files the model under whatever class it
// held before, which the file does not say.
constexpr std::array<std::string_view, 11> gameClasses{
    "normal", "poorfamily", "richfamily", "executive",   "worker",    "big",
    "taxi",   "moped",      "motorbike",  "leisureboat", "workerboat"};

// The loader makes a blank of every comma and every byte below a space, a
// char being signed to it (so bytes past ASCII too), and reads the words
// between blanks.
bool isBlank(char c)
{
    return c == ',' || std::uint8_t(c) <= ' ' || std::uint8_t(c) >= 0x80;
}

// The word of line at from or after it, from moved past it; empty at the
// line's end.
QByteArrayView nextWord(QByteArrayView line, qsizetype &from)
{
    while (from < line.size() && isBlank(line[from]))
        ++from;
    const qsizetype start = from;
    while (from < line.size() && !isBlank(line[from]))
        ++from;
    return line.sliced(start, from - start);
}

// Where the loader reads a vehicle's class: its eighth word, counted from 0.
constexpr int TrafficClassWord = 7;

// The sections of a definitions file; a line that opens none outside them
// is passed over.
constexpr std::array<std::string_view, 8> sections{"objs", "tobj", "weap", "hier",
                                                   "cars", "peds", "path", "2dfx"};

} // namespace

QList<ClassCount> modelsByClass(QByteArrayView text)
{
    std::array<int, gameClasses.size()> counts{};
    enum class In { Nothing, Cars, Other } in = In::Nothing;
    qsizetype from = 0;
    while (from < text.size()) {
        // A line ends at LF; a CR is a blank to the loader, and it reads a
        // line no further than its first NUL.
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(from, end - from);
        from = end + 1;
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line.truncate(nul);

        qsizetype at = 0;
        const QByteArrayView first = nextWord(line, at);
        if (first.isEmpty() || first.startsWith('#'))
            continue;
        // The loader compares a line's first letters only.
        if (in == In::Nothing) {
            for (const std::string_view section : sections) {
                if (first.startsWith(QByteArrayView(section.data(), qsizetype(section.size()))))
                    in = section == "cars" ? In::Cars : In::Other;
            }
        } else if (first.startsWith("end")) {
            in = In::Nothing;
        } else if (in == In::Cars) {
            // The id, a number, and the class, the eighth word; a line short
            // of it, or whose id is no number, is no model to count.
            bool numbered = false;
            (void)first.toInt(&numbered);
            QByteArrayView word = first;
            for (int w = 1; numbered && w <= TrafficClassWord; ++w)
                word = nextWord(line, at);
            for (std::size_t c = 0; numbered && c < gameClasses.size(); ++c) {
                const std::string_view name = gameClasses[c];
                if (word == QByteArrayView(name.data(), qsizetype(name.size())))
                    ++counts[c];
            }
        }
    }
    QList<ClassCount> result;
    for (std::size_t c = 0; c < gameClasses.size(); ++c)
        result.append(
            {QByteArray(gameClasses[c].data(), qsizetype(gameClasses[c].size())), counts[c]});
    return result;
}

QList<ClassCount> classesOverTheLimit(QByteArrayView text)
{
    QList<ClassCount> over = modelsByClass(text);
    over.removeIf([](const ClassCount &count) { return count.models <= MostModelsOfAClass; });
    return over;
}

} // namespace velmora
