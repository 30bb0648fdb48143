#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace velmora {

// The most models of one traffic class the game keeps: it has room for 25
// in each class's array, and writes a 26th past it unchecked.
inline constexpr int MostModelsOfAClass = 25;

struct ClassCount {
    QByteArray trafficClass; // as the game spells it
    int models = 0;
    bool operator==(const ClassCount &) const = default;
};

// How many models of each traffic class the game takes from a definitions
// text, read as its loader reads it: every line of a "cars" section whose
// class is one the game drives adds one model to it. Every class the game
// knows, "ignore" aside, in the game's order, with 0 where it has none.
QList<ClassCount> modelsByClass(QByteArrayView text);

// Those classes of the text with more models than the game keeps.
QList<ClassCount> classesOverTheLimit(QByteArrayView text);

} // namespace velmora
