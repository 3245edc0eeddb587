// The marshal's control requests on a carrier's register maps and its slots' flashes, over the
// carrier model: each request ends with an answer or an error, and reaches no register or byte
// outside its map.
//
// Input: records of u8 code (the marshal's first code + code % 27), u8 output room (see kRooms),
// u16 length and the input bytes.
#include "carrier/registerMaps/tSlotRamRegisterMap.h"
#include "carrier/registerMaps/tSlotRegisterMap.h"
#include "carrier/registerMaps/tThreadRegisterMap.h"
#include "fuzz/fuzzSupport.h"
#include "lib/registers/tPloxMarshal.h"
#include "lib/registers/tRegisterMapAdaptor.h"
#include "tests/carrier/primitives/carrierRig.h"

#include <array>
#include <optional>

namespace {

using nQVFENRA100::tParameterBlock;

constexpr std::array<std::optional<u64>, 4> kRooms = {std::nullopt, 4, 64, 1u << 16};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    using namespace nQVKOR100::nMarshalRequest;
    nQVFuzz::tInput input(data, size);
    nQVFuzz::tNothingHeld held;
    nQVTest::tCarrierRig rig;
    rig.start(false);
    rig.marshal.addRegMap(new nQVKOR100::tRegisterMapAdaptor(*rig.base), "tBaseRegisterMap", rig.status);
    for (u32 i = 0; i < nQVTest::kRigSlots; ++i) {
        using namespace nQVTESSEL100;
        rig.marshal.addRegMap(
            new nQVKOR100::tRegisterMapAdaptor(*rig.threadMaps[i]), kThreadRegisterLayout.instanceNames[i], rig.status);
        rig.marshal.addRegMap(
            new nQVKOR100::tRegisterMapAdaptor(*rig.slotMaps[i]), kSlotRegisterLayout.instanceNames[i], rig.status);
        rig.marshal.addRegMap(
            new nQVKOR100::tRegisterMapAdaptor(*rig.ramMaps[i]), kSlotRamRegisterLayout.instanceNames[i], rig.status);
    }
    nQVFuzz::require(rig.status.getCode() == 0, "the carrier rig did not start");

    while (!input.done()) {
        u32 code = kFirst + input.u8At() % (kLast - kFirst + 1);
        std::optional<u64> room = kRooms[input.u8At() % kRooms.size()];
        std::vector<u8> bytes = input.bytes(input.u16At());
        tParameterBlock in;
        in.load(bytes.data(), bytes.size());
        std::optional<tParameterBlock> out;
        if (room) out.emplace(*room);
        u32 handled = 0;
        nQVTESK100::tStatus2 status;
        rig.marshal.handleControl(code, handled, &in, out ? &*out : nullptr, status);
    }
    return 0;
}
