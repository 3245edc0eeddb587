#include "carrier/registerMaps/tThreadRegisterMap.h"

namespace nQVTESSEL100 {
namespace {

using nQVKOR100::tRegisterRow;
constexpr auto kRO = nQVKOR100::tAccess::kReadOnly;
constexpr auto kRW = nQVKOR100::tAccess::kReadWrite;

// Fields are {number, lowest bit, width}. The numbers count unassigned bit ranges too, so some are
// missing. Bits 16-19 of the control register are strobes: written once, then gone from the shadow.
constexpr tRegisterRow kRows[] = {
    {0x00,
        {kRW, {{2, 16, 1}, {3, 17, 1}, {4, 18, 1}, {5, 19, 1}, {6, 20, 1}, {7, 21, 1}, {8, 22, 1}, {9, 23, 1}},
            0x000F0000}},
    {0x04, {kRO, {{1, 0, 6}}}},
    {0x10, {kRW, {{1, 0, 26}, {2, 26, 6}}}},
    {0x14, {kRO, {{1, 0, 10}, {3, 16, 10}}}},
};
static_assert(sizeof kRows / sizeof kRows[0] == nThreadRegister::kCount);

constexpr const char* kNames[] = {"tThreadRegisterMap0", "tThreadRegisterMap1", "tThreadRegisterMap2",
    "tThreadRegisterMap3", "tThreadRegisterMap4", "tThreadRegisterMap5", nullptr};

}  // namespace

constinit const nQVKOR100::tMapLayout kThreadRegisterLayout =
    nQVKOR100::listedLayout<kRows>("tThreadRegisterMap", kNames);

tThreadRegisterMap::tThreadRegisterMap(iBus* bus, u32 windowOffset, tStatus2& status) noexcept
    : tRegisterMap(kThreadRegisterLayout, bus, windowOffset, status)
{
}

}  // namespace nQVTESSEL100
