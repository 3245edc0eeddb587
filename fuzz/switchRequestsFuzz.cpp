// Request sequences to a CA2 driver on a modelled module: a configure stream, then numbered control
// requests with their input bytes and the output block's room. Every request ends with an answer or
// an error, and the driver's end gives back every block it took.
//
// Input: u32 length and that many bytes of configure stream; then records of u8 code (1000 + code
// % 47, the driver's requests), u8 output room (see kRooms), u16 length and the input bytes.
#include "fuzz/fuzzSupport.h"
#include "fuzz/switchTopology.h"
#include "host/loader/tNamedDriver.h"
#include "switchDriver/controlCodes.h"

#include <array>
#include <optional>

namespace {

using nQVTESK100::tStatus2;

constexpr std::array<std::optional<u64>, 4> kRooms = {std::nullopt, 8, 64, nQVHost::tDriverRequests::kGrowable};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    nQVFuzz::tInput input(data, size);
    nQVFuzz::tModuleInSlot slot;
    nQVFuzz::tLoadedModule module;
    {
        nQVHost::tNamedDriver named(nQVFuzz::kDriverClass);
        nQVFuzz::require(static_cast<bool>(named), "no CA2 driver class");
        tStatus2 status;
        named.requests->initialize(nQVFuzz::kDriverGUID, nQVFuzz::kDeviceID, status);
        std::vector<u8> configuration = input.bytes(input.u32At());
        named.requests->send(nQVKOR100::kControlConfigure, configuration, nQVHost::tDriverRequests::kGrowable, status);
        while (!input.done() && module.timeLeft()) {
            u32 code = nQVKOR100::kFirstControlCode +
                input.u8At() % (nQVKOR100::kLastControlCode - nQVKOR100::kFirstControlCode + 1);
            std::optional<u64> room = kRooms[input.u8At() % kRooms.size()];
            std::vector<u8> bytes = input.bytes(input.u16At());
            tStatus2 own;
            named.requests->send(code, bytes, room, own);
        }
    }
    return 0;
}
