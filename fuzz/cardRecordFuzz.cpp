// A card's identification record as a slot's flash holds it, read at enumeration: the header at
// half the flash and the tag area above it. Any record gives a card or an error, never a read out of
// bounds, from the chip or from the flash access's caches.
//
// Input: kHeaderBytes of header from its first word, then the tag area from its first word; the rest
// of the flash is erased.
#include "carrier/primitives/tCardEnumerationData.h"
#include "fuzz/fuzzSupport.h"
#include "tests/carrier/primitives/carrierRig.h"

#include <algorithm>

namespace {

constexpr u32 kSlot = 2;
constexpr size_t kHeaderBytes = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    using nQVTESSEL100::tCardEnumerationData;
    nQVFuzz::tNothingHeld held;
    nQVTest::tCarrierRig rig;
    std::vector<u8>& memory = rig.model().chip(kSlot).memory();
    nQVFuzz::tInput input(data, size);
    std::vector<u8> header = input.bytes(kHeaderBytes);
    std::vector<u8> tags = input.bytes(tCardEnumerationData::kTagAreaSize);
    auto headerAt =
        memory.begin() + static_cast<std::ptrdiff_t>(memory.size() / tCardEnumerationData::kHeaderOffsetDivisor);
    std::copy(header.begin(), header.end(), headerAt);
    std::copy(tags.begin(), tags.end(), headerAt + tCardEnumerationData::kTagAreaOffset);
    rig.start(false);

    // From the chip, then again from the flash access's caches.
    for (u32 fromHardware : {1u, 0u}) {
        tCardEnumerationData record;
        record.initialize(&rig.capabilities);
        nQVTESSEL100::tCardInfo card;
        nQVTESK100::tStatus2 status;
        record.enumerate(kSlot, fromHardware, card, rig.flash(kSlot), status);
        record.getCloseTime(status);
        record.getOpenTime(status);
    }
    return 0;
}
