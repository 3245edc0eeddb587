#include "carrier/registerMaps/tSlotRamRegisterMap.h"

namespace nQVTESSEL100 {
namespace {

using namespace nSlotRam;
using nQVKOR100::kNoRegister;
using nQVKOR100::tRegisterKind;
constexpr auto kRW = nQVKOR100::tAccess::kReadWrite;

// The two register classes; no bit is a strobe.
constexpr tRegisterKind kPacked = {kRW, {{1, 0, 3}, {2, 3, 3}, {3, 6, 3}, {4, 9, 3}}};
constexpr tRegisterKind kPlain = {kRW, {{1, 0, 32}}};

const tRegisterKind& kindOf(u32 index) noexcept { return index < kPackedWords ? kPacked : kPlain; }

u32 offsetOf(u32 index) noexcept
{
    return index < kPackedWords ? 4 * index : kPlainOffset + 4 * (index - kPackedWords);
}

u32 indexAt(u32 offset) noexcept
{
    if (offset % 4 != 0) return kNoRegister;
    if (offset < 4 * kPackedWords) return offset / 4;
    if (offset >= kPlainOffset && offset < kPlainOffset + 4 * kPlainWords)
        return kPackedWords + (offset - kPlainOffset) / 4;
    return kNoRegister;
}

constexpr const char* kNames[] = {"tSlotRamRegisterMap0", "tSlotRamRegisterMap1", "tSlotRamRegisterMap2",
    "tSlotRamRegisterMap3", "tSlotRamRegisterMap4", "tSlotRamRegisterMap5", nullptr};

}  // namespace

constinit const nQVKOR100::tMapLayout kSlotRamRegisterLayout = {
    "tSlotRamRegisterMap", kCount, 32, kindOf, offsetOf, indexAt, kNames};

tSlotRamRegisterMap::tSlotRamRegisterMap(iBus* bus, u32 windowOffset, tStatus2& status) noexcept
    : tRegisterMap(kSlotRamRegisterLayout, bus, windowOffset, status)
{
}

}  // namespace nQVTESSEL100
