#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

namespace velmora {

// One vehicle that can be put into the street traffic. All fields are fixed
// data; captions are UTF-8, everything that goes into the game file is ASCII.
struct VehicleEntry {
    int index;                        // check box index and order of application
    std::string_view caption;         // UTF-8, shown on the check box
    std::string_view key;             // vehicle id that marks its definition line
    int spanLength;                   // length of the stock line that is overwritten
    std::string_view replacementLine; // written in place of the stock line
    std::string_view reportLabel;     // carries its own leading separator
};

inline constexpr std::size_t VehicleCount = 8;

// The table in index order.
const std::array<VehicleEntry, VehicleCount> &vehicleTable();

// Lookup is by index only; index must be 0 .. VehicleCount - 1.
const VehicleEntry &vehicleEntry(std::size_t index);

QString captionOf(const VehicleEntry &entry);
QString reportLabelOf(const VehicleEntry &entry);

} // namespace velmora
