// The record of one card in a carrier slot, and the map of such records by slot. Real cards are
// described by the card enumeration from their identification records; simulated cards come from
// user mode. One shared default record exists from load to unload: what a device record hands out
// when it has no first card to give.
#pragma once

#include "lib/utils/tExternalizableOrderedMap.h"
#include "lib/utils/tStaticObject.h"
#include "platform/tesk/tStatus2.h"

namespace nQVTESSEL100 {

using nQVTESK100::tStatus2;

inline constexpr u32 kNoSlot = 0xFFFFFFFF;
inline constexpr u32 kNoProductID = 0xFFFFFFFF;
inline constexpr u32 kUnidentifiedProductID = 29931;  // the card's identification record is invalid
inline constexpr u32 kUnsupportedProductID = 29929;  // a record of a format or power class not known here
inline constexpr i32 kNoPowerClass = -1;

class tCardInfo final : public nQVULM100::tBrokerClass<tCardInfo, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tCardInfo";

    tCardInfo() noexcept = default;
    tCardInfo(const tCardInfo& other) noexcept;
    tCardInfo& operator=(const tCardInfo& other) noexcept;

    // Copies the eight values of another card record; -89000 for an object of another class.
    void assign(const nQVULM100::tObject& object, tStatus2& status) noexcept;
    bool operator==(const tCardInfo& other) const noexcept;

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    // Seven u32 values, then the power class as an i32.
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    u32 slot = kNoSlot;  // 1 to 6
    u32 simulated = 0;
    u32 productID = kNoProductID;  // the key of the card capabilities
    u32 cardCode = 0xFFFFFFFF;
    u32 enumerated = 0;  // 1 once the identification record was read
    u32 present = 0;  // 1 when a card sits in the slot
    u32 optionFlag = 0;
    i32 powerClass = kNoPowerClass;  // kept only when the carrier capabilities know it
};

class tCardInfoMap final : public nQVKOR100::tExternalizableOrderedMap<tCardInfoMap, tCardInfo> {
public:
    static constexpr const char* kClassName = "nQVTESSEL100::tCardInfoMap";
};

// The shared default record, and its storage, which the static initialisers build and take down.
const tCardInfo& defaultCardInfo() noexcept;
extern nQVKOR100::tStaticObject<tCardInfo> gDefaultCardInfo;

}  // namespace nQVTESSEL100
