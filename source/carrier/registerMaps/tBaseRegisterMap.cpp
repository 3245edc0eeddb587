/*
 * Describes the base registers as a constant table and binds it to a bus through the generic
 * register map. The rows give offset, access and fields; the layout built from them is what the
 * constructor hands to the base class, and the accessors in the header work on it by register
 * index.
 */
#include "carrier/registerMaps/tBaseRegisterMap.h"

namespace nQVTESSEL100 {
namespace {

using nQVKOR100::tRegisterRow;
constexpr auto kRO = nQVKOR100::tAccess::kReadOnly;
constexpr auto kWO = nQVKOR100::tAccess::kWriteOnly;
constexpr auto kRW = nQVKOR100::tAccess::kReadWrite;

// Fields are {number, lowest bit, width}; field 0 is always the whole register. Every default is 0.
constexpr nQVKOR100::tFieldList kBytes = {{1, 0, 8}, {2, 8, 8}, {3, 16, 8}, {4, 24, 8}};

// The position of a row is its register index, so the rows must follow the order in nBaseRegister,
// not the offsets: 0x40 comes after 0x190 because kReg40 is 15. Field numbers must match the ids
// there too: {8, 9, 1} in row 0x40 is kRelayCountBusy, bit 9.
constexpr tRegisterRow kRows[] = {
    {0x00, {kRO, {{2, 16, 16}}}},
    {0x04, {kRO, kBytes}},
    {0x08, {kRO, kBytes}},
    {0x0C, {kRW, {{1, 0, 32}}}},
    {0x10, {kWO, {{1, 0, 16}}}},
    {0x14, {kRO, {{2, 16, 1}, {3, 17, 1}, {4, 18, 1}, {5, 19, 1}, {6, 20, 1}}}},
    {0x20, {kRO, {{1, 0, 32}}}},
    {0x30, {kRO, {{2, 5, 1}}}},
    {0x60, {kWO, {{1, 0, 6}}, 0x3F}},
    {0x64, {kWO, {{1, 0, 6}}, 0x3F}},
    {0x68, {kRO, {{1, 0, 6}}}},
    {0x6C, {kRO, {{1, 0, 16}, {2, 16, 8}, {3, 24, 1}, {4, 25, 1}}}},
    {0x180, {kWO, {{2, 27, 1}, {3, 28, 1}, {5, 30, 1}, {6, 31, 1}}, 0x80000000}},
    {0x184, {kRO, {{1, 0, 7}, {3, 16, 2}, {4, 18, 2}, {6, 27, 1}, {7, 28, 1}, {8, 29, 1}, {9, 30, 1}, {10, 31, 1}}}},
    {0x190, {kWO, {{1, 0, 16}, {2, 16, 8}, {3, 24, 8}}}},
    {0x40,
        {kRW,
            {{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {5, 4, 1}, {7, 8, 1}, {8, 9, 1}, {9, 10, 1}, {10, 11, 1},
                {11, 12, 1}, {12, 13, 1}, {14, 16, 5}, {16, 25, 5}},
            0x1F}},
    {0x44, {kRO, {{1, 0, 6}}}},
    {0x78, {kRO, {{1, 0, 6}}}},
    {0x7C, {kRW, {{1, 0, 2}, {2, 2, 1}, {4, 31, 1}}, 0x80000004}},
    {0x80, {kRW, {{1, 0, 24}, {2, 24, 4}}}},
    {0x84, {kWO, {{1, 0, 4}, {3, 16, 8}}}},
    {0x88, {kRO, {{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {6, 16, 8}}}},
};
// Catches a missing or extra row, but not two rows that have changed places.
static_assert(sizeof kRows / sizeof kRows[0] == nBaseRegister::kCount);

constexpr const char* kNames[] = {"tBaseRegisterMap", nullptr};

}  // namespace

constinit const nQVKOR100::tMapLayout kBaseRegisterLayout = nQVKOR100::listedLayout<kRows>("tBaseRegisterMap", kNames);

tBaseRegisterMap::tBaseRegisterMap(iBus* bus, tStatus2& status) noexcept
    : tRegisterMap(kBaseRegisterLayout, bus, 0, status)
{
}

}  // namespace nQVTESSEL100
