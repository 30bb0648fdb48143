#pragma once

#include "gamedata/definitionlines.h"
#include "gamedata/patcher.h"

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
    // For a class an Add would grow: the ticked vehicles that go into it.
    Selection vehicles;
    bool operator==(const ClassCount &) const = default;
};

// Every class the game knows, "ignore" aside, in the game's order, with its
// models in tally.
QList<ClassCount> countsOf(const ClassTally &tally);

// What an Add does to the classes, counted over every file the game reads
// before and after it.
struct ClassLimit {
    // The classes it grows past the limit, with the models they would have
    // and the vehicles that go into each: it must not go in.
    QList<ClassCount> grownPast;
    // The classes past the limit already that it does not grow, with the
    // models they keep: the game overruns them whatever the Add does.
    QList<ClassCount> alreadyPast;
};
// changed, the vehicles whose class the Add changes, names those of each
// grown class.
ClassLimit classLimitOf(const ClassTally &before, const ClassTally &after, Selection changed);

} // namespace velmora
