// Request sequences to a Tessel device driver on the carrier model: the carrier started with its
// cards, the device added, and its driver created by name, initialised on the device's node and
// configured from the input; then the driver's control requests mixed with the carrier's (lines,
// devices, stop and start under the device's feet). Every request ends with an answer or an error,
// and the ends of the driver and the carrier give back every block they took.
//
// Input: u32 length and that many bytes of configure stream; then records of u8 code (1000 + code
// % 47, the device driver's requests; with the top bit set the carrier's first code + code % 25),
// u8 output room (see kRooms), u16 length and the input bytes.
#include "fuzz/fuzzSupport.h"
#include "fuzz/tesselDevice.h"
#include "switchDriver/controlCodes.h"

#include <array>
#include <optional>

namespace {

using nQVTESK100::tStatus2;
using nQVTest::tTesselDeviceBench;
namespace nCarrier = nQVTESSEL100::nCarrierControl;

constexpr std::array<std::optional<u64>, 4> kRooms = {std::nullopt, 8, 64, nQVHost::tDriverRequests::kGrowable};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    nQVFuzz::tInput input(data, size);
    nQVFuzz::tLoadedModule module;
    tTesselDeviceBench device(nQVFuzz::kTesselSlots);
    tStatus2 status;
    std::vector<u8> configuration = input.bytes(input.u32At());
    device.requests->send(nQVKOR100::kControlConfigure, configuration, nQVHost::tDriverRequests::kGrowable, status);
    while (!input.done() && module.timeLeft()) {
        u8 selector = input.u8At();
        bool ofCarrier = (selector & 0x80) != 0;
        u32 code = ofCarrier ? nCarrier::kFirst + (selector & 0x7F) % (nCarrier::kLast - nCarrier::kFirst + 1)
                             : nQVKOR100::kFirstControlCode +
                (selector & 0x7F) % (nQVKOR100::kLastControlCode - nQVKOR100::kFirstControlCode + 1);
        std::optional<u64> room = kRooms[input.u8At() % kRooms.size()];
        std::vector<u8> bytes = input.bytes(input.u16At());
        tStatus2 own;
        (ofCarrier ? device.carrier.requests : device.requests)->send(code, bytes, room, own);
    }
    return 0;
}
