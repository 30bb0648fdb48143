#include "find/gameedition.h"

#include "find/gamefinder.h"
#include "gamedata/gamefiles.h"

#include <QtEndian>

namespace velmora {

namespace {

// Where the PE format keeps what is read here.
constexpr qsizetype NewHeaderOffsetAt = 0x3C;          // e_lfanew in the DOS header
constexpr qsizetype OptionalHeaderAfterSignature = 20; // the file header's size
constexpr qsizetype EntryPointInOptionalHeader = 16;   // AddressOfEntryPoint
constexpr quint16 Pe32Magic = 0x10B;                   // a 32-bit program, as the game is

// Mod Loader's injector compares AddressOfEntryPoint plus 0x400000, whatever the header's
// ImageBase (the load address is added and taken away); the game's exes have 0x400000 anyway.
constexpr quint32 ComparedImageBase = 0x400000;

struct KnownEntry {
    quint32 entry;
    GameEdition edition;
};
constexpr KnownEntry KnownEntries[] = {
    {0x667BF0, GameEdition::Version10},
    {0x667C40, GameEdition::Version11},
    {0xA402ED, GameEdition::Steam},
    {0x666BA0, GameEdition::SteamDecrypted},
};

// The little-endian number of size bytes at offset, where the bytes reach.
template <typename Number> bool readAt(QByteArrayView bytes, qsizetype offset, Number &number)
{
    if (offset < 0 || offset > bytes.size() - qsizetype(sizeof(Number)))
        return false;
    number = qFromLittleEndian<Number>(bytes.data() + offset);
    return true;
}

} // namespace

GameEdition editionFromHeader(QByteArrayView header)
{
    if (!header.startsWith(QByteArrayView("MZ")))
        return GameEdition::Unknown;
    quint32 newHeader = 0;
    if (!readAt(header, NewHeaderOffsetAt, newHeader) || newHeader > quint32(header.size()))
        return GameEdition::Unknown;
    const qsizetype signature = qsizetype(newHeader);
    if (signature > header.size() - 4 || header.sliced(signature, 4) != QByteArrayView("PE\0\0", 4))
        return GameEdition::Unknown;
    const qsizetype optional = signature + 4 + OptionalHeaderAfterSignature;
    quint16 magic = 0;
    quint32 entry = 0;
    if (!readAt(header, optional, magic) || magic != Pe32Magic ||
        !readAt(header, optional + EntryPointInOptionalHeader, entry))
        return GameEdition::Unknown;
    for (const KnownEntry &known : KnownEntries) {
        if (quint64(entry) + ComparedImageBase == known.entry)
            return known.edition;
    }
    return GameEdition::Unknown;
}

GameEdition gameEdition(const QString &gameFolder)
{
    const std::optional<QByteArray> header =
        readFileStart(gameProgramIn(gameFolder), EditionHeaderLimit);
    return header ? editionFromHeader(*header) : GameEdition::Unknown;
}

bool modLoaderRunsOn(GameEdition edition)
{
    return edition == GameEdition::Version10 || edition == GameEdition::Unknown;
}

} // namespace velmora
