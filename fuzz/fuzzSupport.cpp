/*
 * Brackets a run between two counts of live kernel blocks, and hands out input bytes without
 * passing the input's end. tLoadedModule unloads the module in its destructor body; its members go
 * afterwards in reverse order, so held_ counts last, once module_ is gone. tSeed writes the byte
 * order that tInput reads.
 */
#include "fuzz/fuzzSupport.h"

#include "platform/vek/allocatorControl.h"
#include "platform/vek/timeControl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace nQVFuzz {

tNothingHeld::tNothingHeld() noexcept : blocks_(nQVVEK100::nTest::allocatorCounts().liveBlocks) { }

tNothingHeld::~tNothingHeld()
{
    require(nQVVEK100::nTest::allocatorCounts().liveBlocks == blocks_, "a kernel block is still held");
}

tLoadedModule::tLoadedModule()
{
    nQVVEK100::nTest::useVirtualClock(true);
    nQVVEK100::nTest::setVirtualSteps(nQVVEK100::nTest::kVirtualStepNs, kYieldNs);
    startNs_ = nQVVEK100::nTest::virtualNowNs();
    require(module_.load() == 0, "DllInitialize failed");
}

// The benches that switch the virtual clock on again start it at the same time.
bool tLoadedModule::timeLeft() const { return nQVVEK100::nTest::virtualNowNs() - startNs_ < kTimeBudgetNs; }

tLoadedModule::~tLoadedModule() { module_.unload(); }

u8 tInput::u8At() { return done() ? 0 : data_[at_++]; }
u16 tInput::u16At()
{
    // Read in its own statement, because the operands of | have no fixed order of evaluation: the
    // bytes 34 12 must give 0x1234.
    u16 low = u8At();
    return static_cast<u16>(low | u8At() << 8);
}
u32 tInput::u32At()
{
    u32 low = u16At();
    return low | static_cast<u32>(u16At()) << 16;
}

std::vector<u8> tInput::bytes(size_t count)
{
    // The inner min keeps the subtraction from wrapping; with 10 bytes, at_ 7 and count 100, 3 are
    // taken.
    size_t taken = std::min(count, size_ - std::min(at_, size_));
    std::vector<u8> out(data_ + at_, data_ + at_ + taken);
    at_ += taken;
    return out;
}

tSeed& tSeed::u8s(u8 value)
{
    data_.push_back(value);
    return *this;
}
tSeed& tSeed::u16s(u16 value) { return u8s(static_cast<u8>(value)).u8s(static_cast<u8>(value >> 8)); }
tSeed& tSeed::u32s(u32 value) { return u16s(static_cast<u16>(value)).u16s(static_cast<u16>(value >> 16)); }
tSeed& tSeed::bytes(const std::vector<u8>& bytes)
{
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

void require(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

}  // namespace nQVFuzz
