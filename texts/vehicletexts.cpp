#include "vehicletexts.h"

#include <QCoreApplication>
#include <array>

namespace velmora {

namespace {

// The translation's context of this file's texts.
struct VehicleTexts {
    Q_DECLARE_TR_FUNCTIONS(VehicleTexts)
};

struct Texts {
    const char *caption;
    const char *name;      // as the report spells it
    const char *separator; // what puts the name in its place in the report
};

// By entry index. "Whoope)", the two spaces before "(Pizza boy)" and the
// report's spellings are as the game's players have always seen them.
// clang-format off
constexpr std::array<Texts, VehicleCount> Table{{
    {QT_TRANSLATE_NOOP("VehicleTexts", "Лимузин (Stretch)"),             QT_TRANSLATE_NOOP("VehicleTexts", "Stretch"),     ""},
    {QT_TRANSLATE_NOOP("VehicleTexts", "Хаммер (Patriot)"),              QT_TRANSLATE_NOOP("VehicleTexts", "Patriot"),     " "},
    {QT_TRANSLATE_NOOP("VehicleTexts", "Автобус (Bus)"),                 QT_TRANSLATE_NOOP("VehicleTexts", "Bus"),         " "},
    {QT_TRANSLATE_NOOP("VehicleTexts", "Фургон мороженого (Mr Whoope)"), QT_TRANSLATE_NOOP("VehicleTexts", "Mr Whoopee"),  " "},
    {QT_TRANSLATE_NOOP("VehicleTexts", "Скорая помощь (Ambulance)"),     QT_TRANSLATE_NOOP("VehicleTexts", "Ambulance"),   "\n"},
    {QT_TRANSLATE_NOOP("VehicleTexts", "Машина ФБР (FBI car)"),          QT_TRANSLATE_NOOP("VehicleTexts", "Fbi Car"),     " "},
    {QT_TRANSLATE_NOOP("VehicleTexts", "Развозчик пиццы  (Pizza boy)"),  QT_TRANSLATE_NOOP("VehicleTexts", "Pizza boy"),   " "},
    {QT_TRANSLATE_NOOP("VehicleTexts", "Джип ФБР (FBI rancher)"),        QT_TRANSLATE_NOOP("VehicleTexts", "Fbi Rancher"), " "},
}};
// clang-format on

const Texts &textsOf(const VehicleEntry &entry)
{
    return Table.at(std::size_t(entry.index));
}

} // namespace

QString captionOf(const VehicleEntry &entry)
{
    return VehicleTexts::tr(textsOf(entry).caption);
}

QString reportLabelOf(const VehicleEntry &entry)
{
    return QLatin1String(textsOf(entry).separator) + vehicleName(entry);
}

QString vehicleName(const VehicleEntry &entry)
{
    return VehicleTexts::tr(textsOf(entry).name);
}

} // namespace velmora
