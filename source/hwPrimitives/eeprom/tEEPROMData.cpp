#include "hwPrimitives/eeprom/tEEPROMData.h"

#include "utility/pollUntil.h"

namespace nQVKOR100 {
namespace {

constexpr u32 kAllBits = 0xFFFFFFFF;
constexpr u64 kFirstLoadPause = 7500;

}  // namespace

tCA2AndVOLXA1EEPROMData::tCA2AndVOLXA1EEPROMData(iHWStorage* eeprom, tStatus2&) noexcept
    : revision_(eeprom, 0, 2, kAllBits), serial_(eeprom, 2, 4, kAllBits), calibration_(eeprom, 6, 4, kAllBits)
{
}

i32 tCA2AndVOLXA1EEPROMData::read(const tRegisterField& field, tStatus2& status) noexcept
{
    if (status.isFatal()) return -1;
    auto value = static_cast<i32>(field.get(status));
    return status.isFatal() ? -1 : value;
}

tCA1EEPROMData::tCA1EEPROMData(
    iHWStorage* eeprom, iHWStorage* control, iHWStorage* statusRegister, tStatus2& status) noexcept
    : tCA2AndVOLXA1EEPROMData(eeprom, status),
      poll_(kFirstLoadPause),
      loadRequest_(control, 1, 1),
      loadBusy_(statusRegister, 2, 1)
{
}

i32 tCA1EEPROMData::loadAndRead(const tRegisterField& field, tStatus2& status) noexcept
{
    if (status.isFatal()) return -1;
    loadRequest_.set(1, status);
    if (loadRequest_.storage() != nullptr) loadRequest_.storage()->write(status);
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = kFirstLoadPause;
    plan.intervals = &poll_;
    plan.lastLook = tLastLook::kWithdrawsTimeout;
    pollWithin(
        kLoadLimit, plan, [&](tStatus2& s) { return loadBusy_.get(s); }, [](u32 busy) { return busy == 0; }, status);
    i32 value = read(field, status);
    if (status.isNotFatal()) {
        loadRequest_.set(0, status);
        if (loadRequest_.storage() != nullptr) loadRequest_.storage()->write(status);
    }
    return status.isFatal() ? -1 : value;
}

tVOLXA2EEPROMData::tVOLXA2EEPROMData(iHWStorage* eeprom, tStatus2& status) noexcept
    : tCA2AndVOLXA1EEPROMData(eeprom, status), date_(eeprom, 10, 4, kAllBits)
{
}

i32 tVOLXA2EEPROMData::getSerialNumber(tStatus2& status) noexcept
{
    if (status.isFatal()) return -1;
    u32 a = serial_.get(status);
    u32 b = status.isFatal() ? kAllBits : calibration_.get(status);  // the 4 bytes at 6
    return static_cast<i32>((((b & 0xFFFFFFF0) | (b << 4)) << 12) | (a >> 4) | a);
}

}  // namespace nQVKOR100
