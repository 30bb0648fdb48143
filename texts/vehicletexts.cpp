#include "vehicletexts.h"

#include <array>

namespace velmora {

namespace {

struct VehicleTexts {
    const char *caption;     // UTF-8
    const char *reportLabel; // its separator first
};

// By entry index. "Whoope)" and the two spaces before "(Pizza boy)" are as
// the game's players have always seen them.
// clang-format off
constexpr std::array<VehicleTexts, VehicleCount> Texts{{
    {"Лимузин (Stretch)",             "Stretch"},
    {"Хаммер (Patriot)",              " Patriot"},
    {"Автобус (Bus)",                 " Bus"},
    {"Фургон мороженого (Mr Whoope)", " Mr Whoopee"},
    {"Скорая помощь (Ambulance)",     "\nAmbulance"},
    {"Машина ФБР (FBI car)",          " Fbi Car"},
    {"Развозчик пиццы  (Pizza boy)",  " Pizza boy"},
    {"Джип ФБР (FBI rancher)",        " Fbi Rancher"},
}};
// clang-format on

const VehicleTexts &textsOf(const VehicleEntry &entry)
{
    return Texts.at(std::size_t(entry.index));
}

} // namespace

QString captionOf(const VehicleEntry &entry)
{
    return QString::fromUtf8(textsOf(entry).caption);
}

QString reportLabelOf(const VehicleEntry &entry)
{
    return QString::fromLatin1(textsOf(entry).reportLabel);
}

QString vehicleName(const VehicleEntry &entry)
{
    return reportLabelOf(entry).trimmed();
}

} // namespace velmora
