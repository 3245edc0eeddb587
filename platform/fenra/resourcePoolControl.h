// Test controls of the framework's resource pool. Never included by the driver.
#pragma once

#include "platform/fenra/resourcePool.h"

#include <string>
#include <vector>

namespace nQVFENRA100::nTest {

struct tResourceEntry {
    nQVULM100::tGUID guid;
    std::string name;
    u32 number;
    iResource* resource;
};

enum class tPoolOperation : u32 { kAdd, kRemove, kReserve, kRelease };

// The entries published now, in the order they were added.
std::vector<tResourceEntry> resourceEntries();
// The entries of one GUID.
std::vector<tResourceEntry> resourceEntries(const nQVULM100::tGUID& guid);
// The next call of the operation fails with the code and changes nothing (0 takes it back).
void refuseNext(tPoolOperation operation, i32 code) noexcept;
// Calls of each operation since the last reset.
u32 calls(tPoolOperation operation) noexcept;
// While false, instance() has no pool and sets -51033.
void offerPool(bool offer) noexcept;
// Forgets every entry, refusal and count.
void resetResourcePool();

}  // namespace nQVFENRA100::nTest
