// The record of one Tessel device: the cards of the carrier that one device driver drives together,
// the device type that user mode gives it, the GUID of the driver instance that owns it, and its
// name. The device id is the lowest slot among its cards, the first key of its card map; inside the
// device the cards are numbered from 1 in that order.
#pragma once

#include "carrier/utility/tCardInfo.h"
#include "carrier/utility/tGUID.h"
#include "platform/vek/tString.h"

namespace nQVTESSEL100 {

class tDeviceInfo final : public nQVULM100::tBrokerClass<tDeviceInfo, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tDeviceInfo";
    static constexpr u32 kNoDeviceId = 0xFFFFFFFF;

    tDeviceInfo() noexcept = default;
    tDeviceInfo(const tDeviceInfo& other) noexcept;
    tDeviceInfo& operator=(const tDeviceInfo& other) noexcept;
    tDeviceInfo(tDeviceInfo&&) noexcept;
    tDeviceInfo& operator=(tDeviceInfo&&) noexcept;
    bool failed() const noexcept { return cards.failed() || name.failed(); }

    // Each getter needs at least one card (-225400) and gives its fallback while the status holds an
    // error: 29931, the card map itself, 0, 0, 0xFFFFFFFF and the shared default card.
    u32 getDeviceType(tStatus2& status) const noexcept;
    tCardInfoMap& getCards(tStatus2& status) noexcept;
    const tCardInfoMap& getCards(tStatus2& status) const noexcept;
    u32 isSimulated(tStatus2& status) const noexcept;  // the first card's simulated value
    u32 allCardsPresent(tStatus2& status) const noexcept;
    u32 getDeviceId(tStatus2& status) const noexcept;
    const tCardInfo& getFirstCard(tStatus2& status) const noexcept;

    bool operator==(const tDeviceInfo& other) const noexcept;

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    // The card map, the device type (u32), the GUID and the name.
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    tCardInfoMap cards;
    u32 deviceType = kUnidentifiedProductID;  // read by the device bus as the device's product id
    tGUID guid;
    nQVVEK100::tNString name;

private:
    bool hasCards(tStatus2& status, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) const noexcept;
};

class tDeviceInfoMap final : public nQVKOR100::tExternalizableOrderedMap<tDeviceInfoMap, tDeviceInfo> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tDeviceInfoMap";
};

}  // namespace nQVTESSEL100
