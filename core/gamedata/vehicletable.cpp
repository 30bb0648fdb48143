#include "gamedata/vehicletable.h"

namespace velmora {

namespace {

// The replacement lines are kept space for space as they were first published;
// the tests pin their lengths, so a lost or added space does not go unnoticed.
// clang-format off
constexpr std::array<VehicleEntry, VehicleCount> table{{
    // index, key, stock line's length, replacement line, traffic class
    {0, "139", 87, "139,    stretch,    stretch,    car,    STRETCH,    STRETCH,        null,   richfamily,10, 7, 0, 251, 0.75",        "richfamily"},
    {1, "200", 85, "200,   patriot,    patriot,    car,    PATRIOT,    PATRIOT,        null,   normal,     2,  7,  0,      238, 0.9",   "normal"},
    {2, "161", 76, "161,    bus,  bus,   car,    BUS,        BUS,            null,   normal,        10,     7,  0,      255, 0.9",      "normal"},
    {3, "153", 87, "153,    mrwhoop,    mrwhoop,    car,    MRWHOOP,    WHOOPEE,        null,   normal,     10, 6,  0,      239, 0.7",  "normal"},
    {4, "146", 86, "146,    ambulan,    ambulan,    car,    AMBULAN,    AMBULAN,        van,    normal,     10, 7,  0,      252, 0.9",  "normal"},
    {5, "147", 83, "147,    fbicar,     fbicar,     car,    FBICAR,     FBICAR,         null,   normal,     10, 7,  0,      251, 0.7",  "normal"},
    {6, "178", 85, "178,    pizzaboy,   pizzaboy,   bike,   MOPED,      PIZZABO,        bikev,  moped,     10, 7,  0,      16, 0.464",  "moped"},
    {7, "220", 90, "220,    fbiranch,   fbiranch,   car,    FBIRANCH,   FBIRANC,        null,   normal,     10, 7,  0,      254, 0.95", "normal"},
}};
// clang-format on

} // namespace

const std::array<VehicleEntry, VehicleCount> &vehicleTable()
{
    return table;
}

const VehicleEntry &vehicleEntry(std::size_t index)
{
    return table.at(index);
}

} // namespace velmora
