// Request sequences to a started carrier driver on the carrier model with cards in two slots: its
// own control requests (device records, lines, power, status) and the marshal's through it. Every
// request ends with an answer or an error, and the driver's end gives back every block it took.
//
// Input: records of u8 code (the carrier's first code + code % 25, or with the top bit set the
// marshal's first + code % 27), u8 output room (see kRooms), u16 length and the input bytes.
#include "fuzz/fuzzSupport.h"
#include "lib/registers/tPloxMarshal.h"
#include "tests/support/carrierDriverBench.h"

#include <array>
#include <optional>

namespace {

namespace nCarrier = nQVTESSEL100::nCarrierControl;
namespace nMarshal = nQVKOR100::nMarshalRequest;

constexpr std::array<std::optional<u64>, 4> kRooms = {std::nullopt, 4, 64, nQVHost::tDriverRequests::kGrowable};

u32 codeOf(u8 selector)
{
    if ((selector & 0x80) != 0) return nMarshal::kFirst + (selector & 0x7F) % (nMarshal::kLast - nMarshal::kFirst + 1);
    return nCarrier::kFirst + selector % (nCarrier::kLast - nCarrier::kFirst + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    nQVFuzz::tInput input(data, size);
    nQVFuzz::tLoadedModule module;
    nQVTest::tCarrierDriverBench carrier;
    carrier.putCard(2);
    carrier.putCard(3);
    nQVTESK100::tStatus2 status;
    carrier.start(status);
    nQVFuzz::require(status.getCode() == 0, "the carrier did not start");
    while (!input.done() && module.timeLeft()) {
        u32 code = codeOf(input.u8At());
        std::optional<u64> room = kRooms[input.u8At() % kRooms.size()];
        std::vector<u8> bytes = input.bytes(input.u16At());
        nQVTESK100::tStatus2 own;
        carrier.requests->send(code, bytes, room, own);
    }
    carrier.destroy();
    return 0;
}
