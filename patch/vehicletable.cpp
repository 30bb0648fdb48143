/*
 * Serves a constant, compiled-in list of vehicles and turns its byte views into Qt strings.
 * Callers walk the list or fetch one row by position, then hand that row to a conversion function
 * for display. Nothing is modified at run time, so calls can come in any order.
 */
#include "vehicletable.h"

namespace velmora {

namespace {

// The replacement lines are kept space for space as they were first published;
// the tests pin their lengths, so a lost or added space does not go unnoticed.
constexpr std::array<VehicleEntry, VehicleCount> table{{
    {0, "Лимузин (Stretch)", "139", 87,
     "139,    stretch,    stretch,    car,    STRETCH,    STRETCH,        null,   richfamily,10, "
     "7, "
     "0, 251, 0.75",
     "Stretch", "richfamily"},
    {1, "Хаммер (Patriot)", "200", 85,
     "200,   patriot,    patriot,    car,    PATRIOT,    PATRIOT,        null,   normal,     2,  "
     "7,  "
     "0,      238, 0.9",
     " Patriot", "normal"},
    {2, "Автобус (Bus)", "161", 76,
     "161,    bus,  bus,   car,    BUS,        BUS,            null,   normal,        10,     7,  "
     "0,  "
     "    255, 0.9",
     " Bus", "normal"},
    {3, "Фургон мороженого (Mr Whoope)", "153", 87,
     "153,    mrwhoop,    mrwhoop,    car,    MRWHOOP,    WHOOPEE,        null,   normal,     10, "
     "6,  "
     "0,      239, 0.7",
     " Mr Whoopee", "normal"},
    {4, "Скорая помощь (Ambulance)", "146", 86,
     "146,    ambulan,    ambulan,    car,    AMBULAN,    AMBULAN,        van,    normal,     10, "
     "7,  "
     "0,      252, 0.9",
     "\nAmbulance", "normal"},
    {5, "Машина ФБР (FBI car)", "147", 83,
     "147,    fbicar,     fbicar,     car,    FBICAR,     FBICAR,         null,   normal,     10, "
     "7,  "
     "0,      251, 0.7",
     " Fbi Car", "normal"},
    {6, "Развозчик пиццы  (Pizza boy)", "178", 85,
     "178,    pizzaboy,   pizzaboy,   bike,   MOPED,      PIZZABO,        bikev,  moped,     10, "
     "7,  "
     "0,      16, 0.464",
     " Pizza boy", "moped"},
    {7, "Джип ФБР (FBI rancher)", "220", 90,
     "220,    fbiranch,   fbiranch,   car,    FBIRANCH,   FBIRANC,        null,   normal,     10, "
     "7,  "
     "0,      254, 0.95",
     " Fbi Rancher", "normal"},
}};

} // namespace

// The array has static storage, so the reference stays valid for the whole run. Row i holds index
// i, which lets callers use the index as a selection bit or array slot.
const std::array<VehicleEntry, VehicleCount> &vehicleTable()
{
    return table;
}

const VehicleEntry &vehicleEntry(std::size_t index)
{
    // The range is checked: 0 to 7 give a row, 8 or more throws std::out_of_range.
    return table.at(index);
}

QString captionOf(const VehicleEntry &entry)
{
    // The size counts bytes, not letters: the seven Cyrillic letters opening the first caption
    // take 14.
    return QString::fromUtf8(entry.caption.data(), static_cast<qsizetype>(entry.caption.size()));
}

QString reportLabelOf(const VehicleEntry &entry)
{
    // One byte becomes one character, which is enough for ASCII; a leading space or newline is
    // kept.
    return QString::fromLatin1(entry.reportLabel.data(),
                               static_cast<qsizetype>(entry.reportLabel.size()));
}

} // namespace velmora
