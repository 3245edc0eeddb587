#include "lib/chip/tQVK73ChipObject.h"

namespace nQVKOR100 {
namespace {

constexpr auto kRO = tAccess::kReadOnly;
constexpr auto kWO = tAccess::kWriteOnly;
constexpr auto kRW = tAccess::kReadWrite;

// Fields are {number, lowest bit, width}; the numbering has gaps. Bit 6 of VOLXIOControl is a strobe.
constexpr tRegisterRow kRows[] = {
    {7, {kRW, {{2, 2, 2}}}},
    {15, {kRO, {{1, 0, 8}}}},
    {16, {kWO, {{1, 0, 8}}}},
    {17, {kRW, {{1, 0, 1}, {2, 1, 1}, {4, 3, 1}, {5, 4, 1}, {6, 5, 1}, {7, 6, 1}, {8, 7, 1}}, 0x40}},
    {18, {kRO, {{1, 0, 1}}}},
    {19, {kRW, {{2, 1, 2}, {4, 4, 2}}}},
};
static_assert(sizeof kRows / sizeof kRows[0] == nK73Register::kCount);

constexpr const char* kNames[] = {"tQVK73ChipObject", nullptr};

}  // namespace

constinit const tMapLayout kK73ChipLayout = listedLayout<kRows>("tQVK73ChipObject", kNames, 8);

}  // namespace nQVKOR100
