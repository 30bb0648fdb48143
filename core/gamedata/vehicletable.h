#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velmora {

// Fixed ASCII data, as it goes into the game file; how the window names the vehicle is the
// window's own.
struct VehicleEntry {
    int index;                        // check box index and order of application
    std::string_view key;             // vehicle id that marks its definition line
    int spanLength;                   // length of the stock line that is overwritten
    std::string_view replacementLine; // written in place of the stock line
    // The 8th field: what the replacement changes in the stock line, and all it changes in a
    // line a player's tools reformatted or a mod changed.
    std::string_view trafficClass;
};

// Words of a vehicle's definition line, as the game reads them (see
// definitionlines.h): commas and blanks between them.
inline constexpr int FieldCount = 13;
inline constexpr int TrafficClassField = 7; // counted from 0
// The game reads no more of a line than this at a time.
inline constexpr int LongestLine = 255;

inline constexpr std::size_t VehicleCount = 8;

// The table in index order.
const std::array<VehicleEntry, VehicleCount> &vehicleTable();

// Lookup is by index only; index must be 0 .. VehicleCount - 1.
const VehicleEntry &vehicleEntry(std::size_t index);

} // namespace velmora
