/*
 * Follows the command cycles through step_, one write at a time, and applies a finished program or
 * erase to memory_ at once. The operation time only sets busyUntil_: until then reads return the
 * toggling status instead of data, and writes change nothing but the violation count. Steps 0 to 3
 * lead to a program and 10 to 12 to an erase; both end with step_ back at 0.
 */
#include "host/models/tParallelFlashModel.h"

#include "host/models/iRegisterSide.h"

#include <iterator>

namespace nQVHost {
namespace {

constexpr u32 kUnlock1 = 0x5555;
constexpr u32 kUnlock2 = 0x2AAA;

struct tCycle {
    u32 address;
    u8 value;
};
// The cycles before the program byte, and before the sector address, in order.
constexpr tCycle kProgram[] = {{kUnlock1, 0xAA}, {kUnlock2, 0x55}, {kUnlock1, 0xA0}};
constexpr tCycle kErase[] = {{kUnlock1, 0xAA}, {kUnlock2, 0x55}, {kUnlock1, 0x80}, {kUnlock1, 0xAA}, {kUnlock2, 0x55}};
constexpr u8 kSectorErase = 0x30;

}  // namespace

bool tParallelFlashModel::busy() const { return nowUs() < busyUntil_; }

u8 tParallelFlashModel::read(u32 address)
{
    if (busy()) {
        // On a new chip, successive busy reads give 0x40, 0x00, 0x40; the state carries over to
        // the next operation.
        toggle_ ^= 0x40;
        return toggle_;
    }
    return memory_[address % kSize];
}

void tParallelFlashModel::write(u32 address, u8 value)
{
    address %= kSize;
    if (busy()) {
        ++violations;
        return;
    }
    // Steps 0 to 2 are shared by both commands; step 2 tells them apart.
    if (step_ < 2) {
        if (address == kProgram[step_].address && value == kProgram[step_].value) {
            ++step_;
        } else {
            // A wrong cycle drops the whole sequence and is not tried again as a first unlock.
            step_ = 0;
            ++violations;
        }
        return;
    }
    if (step_ == 2) {
        step_ = 0;
        if (address == kUnlock1 && value == 0xA0) {
            step_ = 3;
        } else if (address == kUnlock1 && value == 0x80) {
            step_ = 10;
        } else {
            ++violations;
        }
        return;
    }
    if (step_ == 3) {
        step_ = 0;
        // Old 0xF0 programmed with 0x3C leaves 0x30, while the log keeps the requested 0x3C.
        memory_[address] &= value;
        operations_.push_back({false, address, value});
        busyUntil_ = nowUs() + programTime;
        return;
    }
    // Erase: steps 10 and 11 are the second unlock, step 12 the sector.
    u32 at = step_ - 10 + 3;
    // Steps 10 and 11 give indexes 3 and 4; step 12 gives 5, the array's size, and goes on to the
    // sector cycle.
    if (at < std::size(kErase)) {
        if (address == kErase[at].address && value == kErase[at].value) {
            ++step_;
        } else {
            step_ = 0;
            ++violations;
        }
        return;
    }
    step_ = 0;
    if (value != kSectorErase) {
        ++violations;
        return;
    }
    u32 sector = address / kSectorSize * kSectorSize;
    for (u32 i = 0; i < kSectorSize; ++i) memory_[sector + i] = 0xFF;
    operations_.push_back({true, sector, kSectorErase});
    busyUntil_ = nowUs() + eraseTime;
}

}  // namespace nQVHost
