#include "host/models/tPXIA1Registers.h"

namespace nQVHost {
namespace {

constexpr u32 kReadyBit = 1u << 3;
constexpr u32 kSettledBit = 1u << 15;
constexpr u32 kBanks = 48;
constexpr u32 kWaitForTrigger = 50;
constexpr u32 kFlagCarrier = 56;

}  // namespace

u32 tPXIA1Registers::load(u32 reg)
{
    if (reg != kStatus) return plain(reg);
    u32 value = kIdle;
    u64 now = nowUs();
    if (faults.staysBusy || now < readyAt_) value &= ~kReadyBit;
    if (faults.staysBusy || now < settledAt_) value &= ~kSettledBit;
    return value;
}

void tPXIA1Registers::store(u32 reg, u32 value)
{
    registers_[reg] = value;
    if (reg != kCommand) return;
    u64 now = nowUs();
    if (faults.staysBusy || now < readyAt_) ++overlaps;
    executed_.push_back(value);
    readyAt_ = now + wordTime;
    u32 code = value >> 8 & 0x3F;
    if (code < kBanks) {
        auto mask = static_cast<u8>(value);
        if (banks_[code] != mask) settledAt_ = now + wordTime + settleTime;
        banks_[code] = mask;
    } else if (code != kWaitForTrigger && code != kFlagCarrier) {
        ++unknownWords;
    }
}

}  // namespace nQVHost
