#include "hwPrimitives/relayCount/tCARelayCount.h"

#include "connectionState/tRelayState.h"
#include "status/raisers.h"

namespace nQVKOR100 {
namespace {

// Control register bits.
constexpr u32 kAccessRequest = 1;
constexpr u32 kStoreRequest = 2;
constexpr u32 kReloadPulse = 8;
constexpr u32 kModeShift = 3;
constexpr u32 kModeWidth = 5;
constexpr u32 kModeValue = 18;

// Counter select fields: the relay's position in its bank, its bank (7 bits to read, 8 to preset)
// and the preset flag.
constexpr u32 kPositionWidth = 3;
constexpr u32 kReadBankWidth = 7;
constexpr u32 kPresetBankWidth = 8;
constexpr u32 kPresetFlag = 31;

// Where a CA2 module keeps a relay's counter in its EEPROM.
constexpr u64 kSmallEEPROMCounters = 0x80;
constexpr u64 kLargeEEPROMCounters = 0x800;
constexpr u32 kCounterBytes = 4;

// Read-back: bank select (8 bits; 6 bits of a relay number), state word and the codes of a
// relay's field.
constexpr u32 kReadBackBankWidth = 8;
constexpr u32 kRelayBankWidth = 6;
constexpr u32 kStateWidth = 24;
constexpr u32 kCodeClosed = 1;
constexpr u32 kCodeOpen = 2;

void writeBit(iHWStorage& storage, u32 bit, u32 value, tStatus2& status) noexcept
{
    storage.set32(bit, 1, value, status);
    storage.flush(status);
}

// A bank beyond its select field would name the bank that its low bits give: such a relay, or bank,
// is refused before anything is selected.
bool fitsField(u32 bank, u32 width, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (bank >> width == 0) return true;
    setError(status, kStatusInvalidArgument);
    return false;
}

}  // namespace

u32 tCommonCARelayCount::getRelayCount(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    u32 n = relays.getRelayNumber(relay, status);
    if (!fitsField(n >> 3, kReadBankWidth, status)) return 0;
    moduleStatus_.waitForBit6Clear(status);
    select_.set32(0, 32, 0, status);
    select_.set32(0, kPositionWidth, n & 7, status);
    select_.set32(kPositionWidth, kReadBankWidth, n >> 3, status);
    select_.write(status);
    moduleStatus_.waitForBit5Set(status);
    u32 count = value_.get32(0, 32, status);
    return status.isFatal() ? 0 : count;
}

void tCommonCARelayCount::beginAccess(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    writeBit(control_, kAccessRequest, 1, status);
    moduleStatus_.waitForBit2Clear(kAccessLimit, status);
}

void tCommonCARelayCount::endAccess(tStatus2& status) noexcept
{
    if (status.isNotFatal()) writeBit(control_, kAccessRequest, 0, status);
}

tCA2RelayCount::tCA2RelayCount(tCommonCA2AndCA3ModuleStatus& moduleStatus, tHWStorageWithSimulation& control,
    iHWStorage& select, iHWStorage& value, iEEPROM* eeprom, tStatus2& status) noexcept
    : tCommonCARelayCount(moduleStatus, control, select, value), eeprom_(eeprom)
{
    if (status.isFatal()) return;
    control_.set32(kModeShift, kModeWidth, kModeValue, status);
    control_.set32(kAccessRequest, 1, 0, status);
    control_.flush(status);
    control_.flush(status);
}

void tCA2RelayCount::setRelayCount(
    tNameView relay, const tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // A simulated driver must not rewrite the counters of the module behind it.
    if (eeprom_ == nullptr || control_.isSimulated() != 0) return raiseStatus200193(kNullGUID, status);
    u64 n = relays.getRelayNumber(relay, status);
    beginAccess(status);
    const u8 bytes[kCounterBytes] = {static_cast<u8>(count), static_cast<u8>(count >> 8), static_cast<u8>(count >> 16),
        static_cast<u8>(count >> 24)};
    eeprom_->startSerialOp(status);
    if (status.isNotFatal()) {
        u64 base = eeprom_->getType(status) == iEEPROM::kMicrowire ? kSmallEEPROMCounters : kLargeEEPROMCounters;
        u64 address = base + kCounterBytes * n;
        if (address > 0xFFFFFFFF)
            setError(status, kStatusInvalidArgument);
        else
            eeprom_->blockWrite(static_cast<u32>(address), kCounterBytes, bytes, status);
    }
    runAlways(status, [&](tStatus2& own) { eeprom_->endSerialOp(own); });
    if (status.isNotFatal()) {
        control_.pulseStorageBit(kReloadPulse, status);
        control_.flush(status);
    }
    runAlways(status, [&](tStatus2& own) { endAccess(own); });
}

void tCA2RelayCount::storeCounters(tStatus2& status) noexcept { raiseStatus200193(kNullGUID, status); }

tCA3RelayCount::tCA3RelayCount(tCA3ModuleStatus& moduleStatus, tHWStorageWithSimulation& control, iHWStorage& select,
    iHWStorage& value, u32 simulated, tStatus2& status) noexcept
    : tCommonCARelayCount(moduleStatus, control, select, value), ca3Status_(moduleStatus), simulated_(simulated)
{
    if (status.isNotFatal()) writeBit(control_, kAccessRequest, 0, status);
}

void tCA3RelayCount::setRelayCount(
    tNameView relay, const tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (simulated_ != 0) return raiseStatus200193(kNullGUID, status);
    u32 n = relays.getRelayNumber(relay, status);
    if (!fitsField(n >> 3, kPresetBankWidth, status)) return;
    moduleStatus_.waitForBit6Clear(status);
    select_.set32(0, kPositionWidth, n & 7, status);
    select_.set32(kPositionWidth, kPresetBankWidth, n >> 3, status);
    select_.set32(kPresetFlag, 1, 1, status);
    select_.write(status);
    value_.set32(0, 32, count, status);
    value_.write(status);
    ca3Status_.waitForBit24Set(status);
    storeCounters(status);
}

void tCA3RelayCount::storeCounters(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    writeBit(control_, kStoreRequest, 1, status);
    moduleStatus_.waitForBit2Clear(kAccessLimit, status);
}

tCA2ReadHWRelayState::tCA2ReadHWRelayState(
    tCommonCA2AndCA3ModuleStatus& moduleStatus, iHWStorage& select, iHWStorage& data, tStatus2&) noexcept
    : moduleStatus_(moduleStatus), select_(select), data_(data)
{
}

u32 tCA2ReadHWRelayState::getStateOfBank(u32 bank, tStatus2& status) noexcept
{
    if (!fitsField(bank, kReadBackBankWidth, status)) return 0;
    select_.set32(0, kReadBackBankWidth, bank, status);
    select_.write(status);
    moduleStatus_.waitForBit4Set(status);
    u32 state = data_.get32(0, kStateWidth, status);
    return status.isFatal() ? 0 : state;
}

tState tCA2ReadHWRelayState::getStateOfRelay(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept
{
    if (status.isFatal()) return kUndetermined;
    u32 n = relays.getRelayNumber(relay, status);
    if (!fitsField(n >> 3, kRelayBankWidth, status)) return kUndetermined;
    u32 bankState = getStateOfBank(n >> 3, status);
    return getStateOfRelayFromBankState(relay, relays, bankState, status);
}

tState tCA2ReadHWRelayState::getStateOfRelayFromBankState(
    tNameView relay, const tRelayNamesAndID& relays, u32 bankState, tStatus2& status) noexcept
{
    if (status.isFatal()) return kUndetermined;
    u32 k = relays.getRelayNumber(relay, status) & 7;
    if (status.isFatal()) return kUndetermined;
    u32 code = bankState >> (3 * k) & 3;
    if (code == kCodeClosed) return kClosed;
    if (code == kCodeOpen) return kOpen;
    return kUndetermined;
}

void tCA2ReadHWRelayState::setStateOfRelayOnBankState(
    tNameView relay, const tRelayNamesAndID& relays, u32& bankState, tState state, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 k = relays.getRelayNumber(relay, status) & 7;
    if (status.isFatal()) return;
    u32 code = state == kOpen ? kCodeOpen : state == kClosed ? kCodeClosed : 0;
    bankState = (bankState & ~(7u << (3 * k))) | code << (3 * k);
}

}  // namespace nQVKOR100
