// The records under the relay state: one tRelayStateData per relay, grouped by bank into a
// tRelayBankState, held in ordered maps (relay index within its bank, bank number). Which relays
// exist is data: a relay exists when its bank is in the bank map and its index in that bank's map.
#pragma once

#include "lib/utils/tExternalizableOrderedMap.h"
#include "lib/utils/tStaticObject.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tObject.h"
#include "platform/ulm/tObjectStream.h"

namespace nQVKOR100 {

class tRelayStateData final : public nQVULM100::tBrokerClass<tRelayStateData, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRelayStateData";
    static constexpr i32 kCountedMode = 1;  // the relay takes part in usage counting

    tRelayStateData() noexcept = default;
    tRelayStateData(const tRelayStateData& other) noexcept;
    tRelayStateData& operator=(const tRelayStateData& other) noexcept;

    void close(u32 countUsage, nQVTESK100::tStatus2& status) noexcept;
    void open(u32 countUsage, nQVTESK100::tStatus2& status) noexcept;

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    u32 usageCount = 0;  // counted closes not yet matched by a counted open
    u32 driven = 0;
    u32 closed = 0;
    i32 mode = 0;
};

// The relay state's ordered maps: relay index within its bank, and bank number.
template <class Self, class V> using tRelayOrderedMap = tExternalizableOrderedMap<Self, V>;

class tRelayStateDataMap final : public tRelayOrderedMap<tRelayStateDataMap, tRelayStateData> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRelayStateDataMap";
};

class tRelayBankState final : public nQVULM100::tBrokerClass<tRelayBankState, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRelayBankState";

    tRelayBankState() noexcept = default;
    tRelayBankState(const tRelayBankState& other) noexcept;
    tRelayBankState& operator=(const tRelayBankState& other) noexcept;
    tRelayBankState(tRelayBankState&& other) noexcept;
    tRelayBankState& operator=(tRelayBankState&& other) noexcept;
    bool failed() const noexcept { return relays.failed(); }

    // Bit i: relay index i (below 32) is closed / driven / present.
    u32 getClosedRelays(nQVTESK100::tStatus2& status) const noexcept;
    u32 getDrivenRelays(nQVTESK100::tStatus2& status) const noexcept;
    u32 getPresentRelays(nQVTESK100::tStatus2& status) const noexcept;
    // The shared default data, and -223100 for an index that is not in the bank.
    tRelayStateData& getRelayStateData(u32 index, nQVTESK100::tStatus2& status) noexcept;
    const tRelayStateData& getRelayStateData(u32 index, nQVTESK100::tStatus2& status) const noexcept;

    nQVULM100::iCloneable* clone(i32& status) const noexcept override;
    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override;
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override;

    u32 bankValue = 0;  // carried with the bank, never interpreted
    tRelayStateDataMap relays;
};

class tRelayBankStateMap final : public tRelayOrderedMap<tRelayBankStateMap, tRelayBankState> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tRelayBankStateMap";
};

// The shared default data that failed lookups return, and its storage, which the module's static
// initialisers build at load and destroy at unload.
tRelayStateData& defaultRelayStateData() noexcept;
extern tStaticObject<tRelayStateData> gDefaultRelayStateData;

}  // namespace nQVKOR100
