#include "carrier/registerMaps/tSlotRegisterMap.h"

namespace nQVTESSEL100 {
namespace {

using nQVKOR100::tRegisterRow;
constexpr auto kWO = nQVKOR100::tAccess::kWriteOnly;
constexpr auto kRW = nQVKOR100::tAccess::kReadWrite;

// Fields are {number, lowest bit, width}; numbers count unassigned bit ranges too. Bits 5, 11 and 12
// of the control register are strobes: the routing command and the enable and disable pulses.
constexpr tRegisterRow kRows[] = {
    {0x000,
        {kRW, {{1, 0, 5}, {2, 5, 1}, {4, 8, 3}, {5, 11, 1}, {6, 12, 1}, {7, 13, 1}, {8, 14, 1}, {9, 15, 1}},
            0x00001820}},
    {0x100, {kWO, {{1, 0, 2}, {2, 2, 2}, {3, 4, 2}, {4, 6, 2}, {5, 8, 8}, {7, 26, 6}}}},
    {0x004, {kWO, {{1, 0, 32}}}},
    {0x008, {kWO, {{1, 0, 32}}}},
    {0x00C, {kWO, {{1, 0, 1}}}},
    {0x010, {kRW, {{1, 0, 16}}}},
    {0x014, {kRW, {{1, 0, 16}}}},
    {0x018, {kRW, {{1, 0, 32}}}},
    {0x01C, {kWO, {{1, 0, 8}}}},
    {0x020, {kWO, {{1, 0, 1}}}},
    {0x024, {kWO, {{1, 0, 1}}}},
};
static_assert(sizeof kRows / sizeof kRows[0] == nSlotRegister::kCount);

constexpr const char* kNames[] = {"tSlotRegisterMap0", "tSlotRegisterMap1", "tSlotRegisterMap2", "tSlotRegisterMap3",
    "tSlotRegisterMap4", "tSlotRegisterMap5", nullptr};

}  // namespace

constinit const nQVKOR100::tMapLayout kSlotRegisterLayout = nQVKOR100::listedLayout<kRows>("tSlotRegisterMap", kNames);

tSlotRegisterMap::tSlotRegisterMap(iBus* bus, u32 windowOffset, tStatus2& status) noexcept
    : tRegisterMap(kSlotRegisterLayout, bus, windowOffset, status)
{
}

}  // namespace nQVTESSEL100
