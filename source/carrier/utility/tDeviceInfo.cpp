#include "carrier/utility/tDeviceInfo.h"

#include "lib/utils/cloneByCopy.h"
#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::kStatusCarrierRefused;
using nQVKOR100::setError;

tDeviceInfo::tDeviceInfo(const tDeviceInfo&) noexcept = default;
tDeviceInfo& tDeviceInfo::operator=(const tDeviceInfo&) noexcept = default;
tDeviceInfo::tDeviceInfo(tDeviceInfo&&) noexcept = default;
tDeviceInfo& tDeviceInfo::operator=(tDeviceInfo&&) noexcept = default;

bool tDeviceInfo::hasCards(tStatus2& status, const char* file, u32 line) const noexcept
{
    if (status.isFatal()) return false;
    if (cards.map().empty()) setError(status, kStatusCarrierRefused, file, line);
    return status.isNotFatal();
}

u32 tDeviceInfo::getDeviceType(tStatus2& status) const noexcept
{
    return hasCards(status) ? deviceType : kUnidentifiedProductID;
}

tCardInfoMap& tDeviceInfo::getCards(tStatus2& status) noexcept
{
    hasCards(status);
    return cards;
}

const tCardInfoMap& tDeviceInfo::getCards(tStatus2& status) const noexcept
{
    hasCards(status);
    return cards;
}

u32 tDeviceInfo::isSimulated(tStatus2& status) const noexcept
{
    return hasCards(status) ? cards.map().begin()->value.simulated : 0;
}

// A bitwise AND of the present values: a value other than 0 or 1 is taken as it stands.
u32 tDeviceInfo::allCardsPresent(tStatus2& status) const noexcept
{
    if (!hasCards(status)) return 0;
    u32 present = 1;
    for (const auto& card : cards.map()) {
        present &= card.value.present;
        if (present == 0) break;
    }
    return present;
}

u32 tDeviceInfo::getDeviceId(tStatus2& status) const noexcept
{
    return hasCards(status) ? cards.map().begin()->key : kNoDeviceId;
}

const tCardInfo& tDeviceInfo::getFirstCard(tStatus2& status) const noexcept
{
    return hasCards(status) ? cards.map().begin()->value : defaultCardInfo();
}

bool tDeviceInfo::operator==(const tDeviceInfo& other) const noexcept
{
    if (this == &other) return true;
    if (cards.map().size() != other.cards.map().size()) return false;
    const auto* theirs = other.cards.map().begin();
    for (const auto& mine : cards.map()) {
        if (mine.key != theirs->key || mine.value != theirs->value) return false;
        ++theirs;
    }
    return deviceType == other.deviceType && guid == other.guid && name == other.name;
}

nQVULM100::iCloneable* tDeviceInfo::clone(i32& status) const noexcept { return nQVKOR100::cloneByCopy(*this, status); }

void tDeviceInfo::writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept
{
    cards.writeExternal(writer, status);
    writer.writeU32(deviceType, status);
    guid.writeExternal(writer, status);
    writer.writeNString(name.str(), status);
}

void tDeviceInfo::readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept
{
    cards.readExternal(reader, status);
    if (status < 0) return;
    deviceType = reader.readU32(status);
    guid.readExternal(reader, status);
    reader.readNString(name, status);
}

}  // namespace nQVTESSEL100
