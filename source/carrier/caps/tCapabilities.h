// The fixed capability record of a carrier type: its slot count, the name of its FPGA configuration
// file, two timing factors and three power tables keyed by a card's power class. The carrier driver
// looks its record up once and keeps the pointer; the slot primitives and the card enumeration read
// it through that pointer without a lock, as a cached record never changes.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/tMap.h"
#include "platform/vek/tString.h"

namespace nQVTESSEL100 {

using nQVTESK100::tStatus2;

inline constexpr u32 kSupportedCarrierType = 29810;
inline constexpr u32 kUnknownPowerClass = 0xFFFFFFFF;  // a card without a known class

class tCapabilities : public nQVVEK100::tKernelObject {
public:
    using tPowerTable = nQVVEK100::tMap<i32, u32>;  // power classes compare signed

    tCapabilities() noexcept = default;
    tCapabilities(const tCapabilities&) noexcept = default;
    tCapabilities& operator=(const tCapabilities&) = delete;
    virtual ~tCapabilities() = default;

    // The entries of a power class; a class that is not in the tables: -225433, and 0, 0 and
    // 0xFFFFFFFF. The same results while the status holds an error.
    u32 getCarrierPowerLimit(u32 powerClass, tStatus2& status) const noexcept;
    u32 getSlotPowerLimit(u32 powerClass, tStatus2& status) const noexcept;
    u32 getSlotBasePower(u32 powerClass, tStatus2& status) const noexcept;
    // Whether the class is known; asked before any of the getters, and reports nothing.
    bool hasPowerClass(u32 powerClass) const noexcept;

    // Enters one row of the power tables; a class already present keeps its values.
    void addPowerClass(u32 powerClass, u32 carrierLimit, u32 slotLimit, u32 slotBase, tStatus2& status) noexcept;

    bool failed() const noexcept
    {
        return fpgaConfigurationFile.failed() || carrierPowerLimits.failed() || slotPowerLimits.failed() ||
            slotBasePowers.failed();
    }

    u32 carrierType = 0;  // the key of the record in the cache
    u32 slotCount = 0;
    nQVVEK100::tWString fpgaConfigurationFile;  // relative; carried, never opened
    u32 expansionBusDelay = 0;  // in the unit of the platform's thread sleep
    u32 readyTimeoutPerSlot = 0;  // in time unit 3
    tPowerTable carrierPowerLimits;  // the carrier power limit that a card of the class allows
    tPowerTable slotPowerLimits;  // the power limit of the card's slot; its keys are the known classes
    tPowerTable slotBasePowers;  // what the card's slot draws before any relay closes
};

// Fills the record of the supported carrier type.
void buildCarrierCapabilities(tCapabilities& record, tStatus2& status) noexcept;

}  // namespace nQVTESSEL100
