// The command seeds: one class for each CA2 or CA3 module model that differs from the others only in
// the four parameters of its command class. A seed is a row of the table; its class derives from
// the row's base, takes the row's parameters and adds nothing else. The module's configuration
// names the seed, and the driver creates it by that name.
#pragma once

#include "command/tCA3Command.h"

#include <type_traits>

namespace nQVKOR100::nCA2CommandSeeds {

enum class tBase : u32 {
    kCA2,
    kCA3,
};

struct tSeed {
    const char* className;
    tBase base;
    tCommandParameters parameters;  // relay drive limit, command time, max typical immediate time, template
};

// In the order of their registration.
inline constexpr tSeed kSeeds[] = {
    {"nQVKOR100::nCA2CommandSeeds::tXX42Command", tBase::kCA2, {-1, 4000, 52, 0x2A070000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX43Command", tBase::kCA2, {-1, 0, 52, 0x2A1F0000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX41Command", tBase::kCA2, {64, 500, 4, 0x2A480000}},
    {"nQVKOR100::nCA2CommandSeeds::tM22Command", tBase::kCA2, {48, 4000, 416, 0x2A480000}},
    {"nQVKOR100::nCA2CommandSeeds::tM37Command", tBase::kCA2, {-1, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tM35Command", tBase::kCA2, {-1, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tK41Command", tBase::kCA2, {24, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tM36Command", tBase::kCA2, {40, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tM23Command", tBase::kCA2, {40, 209, 35, 0x2A480000}},
    {"nQVKOR100::nCA2CommandSeeds::tM39Command", tBase::kCA2, {40, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tM40Command", tBase::kCA2, {-1, 15000, 416, 0x2A070000}},
    {"nQVKOR100::nCA2CommandSeeds::tM41Command", tBase::kCA2, {-1, 15000, 416, 0x2A070000}},
    {"nQVKOR100::nCA2CommandSeeds::tM34Command", tBase::kCA2, {-1, 10000, 416, 0x2A070000}},
    {"nQVKOR100::nCA2CommandSeeds::tM21Command", tBase::kCA2, {8, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tK42Command", tBase::kCA2, {32, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX47Command", tBase::kCA2, {-1, 10000, 416, 0x2A0F0000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX48Command", tBase::kCA2, {-1, 10000, 416, 0x2A0F0000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX49Command", tBase::kCA2, {4, 10000, 416, 0x2A1F0000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX51Command", tBase::kCA2, {4, 15000, 416, 0x2A1F0000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX44Command", tBase::kCA2, {40, 3000, 416, 0x2A1A0000}},
    {"nQVKOR100::nCA2CommandSeeds::tXX45Command", tBase::kCA2, {2, 750, 52, 0x2A070000}},
    {"nQVKOR100::nCA2CommandSeeds::tQuillCommand", tBase::kCA2, {-1, 10000, 416, 0x2A0F0000}},
    {"nQVKOR100::nCA2CommandSeeds::tM24And26Command", tBase::kCA3, {-1, 1800, 52, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM27And28Command", tBase::kCA3, {-1, 2, 4, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM23PXIeCommand", tBase::kCA2, {64, 209, 4, 0x2A480000}},
    {"nQVKOR100::nCA2CommandSeeds::tM16Command", tBase::kCA3, {48, 250, 52, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM11Command", tBase::kCA3, {38, 3000, 35, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM13And15Command", tBase::kCA3, {-1, 9, 4, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM38Command", tBase::kCA2, {40, 3000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM32Command", tBase::kCA3, {16, 84, 35, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM46Command", tBase::kCA3, {161, 200, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM45Command", tBase::kCA3, {161, 200, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM44Command", tBase::kCA3, {89, 200, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM43Command", tBase::kCA3, {89, 200, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM48Command", tBase::kCA3, {4, 10000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM49Command", tBase::kCA3, {4, 15000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM50Command", tBase::kCA3, {8, 15000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM51Command", tBase::kCA3, {8, 10000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM47Command", tBase::kCA3, {4, 84, 35, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM29Command", tBase::kCA3, {40, 209, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM30Command", tBase::kCA3, {40, 209, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM17Command", tBase::kCA3, {40, 3000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM18Command", tBase::kCA3, {40, 3000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM19Command", tBase::kCA3, {40, 3000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM20Command", tBase::kCA3, {26, 3000, 416, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM31Command", tBase::kCA3, {16, 46, 35, 0x00000000}},
    {"nQVKOR100::nCA2CommandSeeds::tM33Command", tBase::kCA3, {16, 53, 35, 0x00000000}},
};
inline constexpr u64 kSeedCount = std::size(kSeeds);
static_assert(kSeedCount == 47);

template <u64 Row> using tSeedBase = std::conditional_t<kSeeds[Row].base == tBase::kCA3, tCA3Command, tCA2Command>;

// The seed of one row.
template <u64 Row> class tCommandSeed final : public nQVULM100::tBrokerClass<tCommandSeed<Row>, tSeedBase<Row>> {
public:
    static constexpr const char* kClassName = kSeeds[Row].className;

    tCommandSeed() noexcept : nQVULM100::tBrokerClass<tCommandSeed<Row>, tSeedBase<Row>>(kSeeds[Row].parameters) { }
};

}  // namespace nQVKOR100::nCA2CommandSeeds
