#include "carrier/utility/tCardInfo.h"

#include "lib/utils/cloneByCopy.h"
#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::setError;

nQVKOR100::tStaticObject<tCardInfo> gDefaultCardInfo;
const tCardInfo& defaultCardInfo() noexcept { return gDefaultCardInfo.get(); }

tCardInfo::tCardInfo(const tCardInfo&) noexcept = default;
tCardInfo& tCardInfo::operator=(const tCardInfo&) noexcept = default;

void tCardInfo::assign(const nQVULM100::tObject& object, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const auto* other = nQVULM100::brokerCast<tCardInfo>(&object);
    if (other == nullptr) return setError(status, nQVKOR100::kStatusWrongClass);
    *this = *other;
}

bool tCardInfo::operator==(const tCardInfo& other) const noexcept
{
    return this == &other ||
        (slot == other.slot && simulated == other.simulated && productID == other.productID &&
            cardCode == other.cardCode && enumerated == other.enumerated && present == other.present &&
            optionFlag == other.optionFlag && powerClass == other.powerClass);
}

nQVULM100::iCloneable* tCardInfo::clone(i32& status) const noexcept { return nQVKOR100::cloneByCopy(*this, status); }

void tCardInfo::writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept
{
    for (u32 value : {slot, simulated, productID, cardCode, enumerated, present, optionFlag})
        writer.writeU32(value, status);
    writer.writeI32(powerClass, status);
}

void tCardInfo::readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    for (u32* value : {&slot, &simulated, &productID, &cardCode, &enumerated, &present, &optionFlag})
        *value = reader.readU32(status);
    powerClass = reader.readI32(status);
}

}  // namespace nQVTESSEL100
