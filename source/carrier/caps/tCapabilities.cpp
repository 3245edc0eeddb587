#include "carrier/caps/tCapabilities.h"

#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::setOutOfMemory;

namespace {

struct tPowerRow {
    u32 powerClass;
    u32 carrierLimit;
    u32 slotLimit;
    u32 slotBase;
};

// The power tables of the supported carrier type, entered in this order.
constexpr tPowerRow kPowerRows[] = {
    {1, 10000, 8800, 0},
    {2, 3900, 3900, 0},
    {3, 10000, 8800, 100},
};

u32 lookUp(const tCapabilities::tPowerTable& table, u32 powerClass, u32 missing, tStatus2& status,
    const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    if (status.isFatal()) return missing;
    if (const u32* value = table.find(static_cast<i32>(powerClass))) return *value;
    nQVKOR100::setError(status, nQVKOR100::kStatusUnknownPowerClass, file, line);
    return missing;
}

void enter(tCapabilities::tPowerTable& table, u32 powerClass, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (table.insert(static_cast<i32>(powerClass), value) == nullptr || table.failed()) setOutOfMemory(status);
}

}  // namespace

u32 tCapabilities::getCarrierPowerLimit(u32 powerClass, tStatus2& status) const noexcept
{
    return lookUp(carrierPowerLimits, powerClass, 0, status);
}

u32 tCapabilities::getSlotPowerLimit(u32 powerClass, tStatus2& status) const noexcept
{
    return lookUp(slotPowerLimits, powerClass, 0, status);
}

u32 tCapabilities::getSlotBasePower(u32 powerClass, tStatus2& status) const noexcept
{
    return lookUp(slotBasePowers, powerClass, 0xFFFFFFFF, status);
}

bool tCapabilities::hasPowerClass(u32 powerClass) const noexcept
{
    return slotPowerLimits.find(static_cast<i32>(powerClass)) != nullptr;
}

void tCapabilities::addPowerClass(
    u32 powerClass, u32 carrierLimit, u32 slotLimit, u32 slotBase, tStatus2& status) noexcept
{
    enter(carrierPowerLimits, powerClass, carrierLimit, status);
    enter(slotPowerLimits, powerClass, slotLimit, status);
    enter(slotBasePowers, powerClass, slotBase, status);
}

void buildCarrierCapabilities(tCapabilities& record, tStatus2& status) noexcept
{
    record.carrierType = kSupportedCarrierType;
    record.slotCount = 6;
    if (!record.fpgaConfigurationFile.assign(u"fpgaFiles\\qvB10\\pxiB10.cfg")) setOutOfMemory(status);
    record.expansionBusDelay = 1;
    record.readyTimeoutPerSlot = 10;
    for (const tPowerRow& row : kPowerRows)
        record.addPowerClass(row.powerClass, row.carrierLimit, row.slotLimit, row.slotBase, status);
}

}  // namespace nQVTESSEL100
