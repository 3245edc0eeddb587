// The settings of a scan as user mode sends them to the FIFO supervisor, a whole object in a stream,
// on a configured CA2 driver; then the supervisor's controls in the order the input gives. Any
// settings are refused or run, and a released supervisor leaves nothing taken.
//
// Input: u32 length and that many bytes of settings stream, then one u8 for each control (see
// kControls), after each of which 31 ms of virtual time pass.
#include "fuzz/fuzzSupport.h"
#include "fuzz/switchTopology.h"
#include "host/loader/tNamedDriver.h"
#include "platform/fenra/runtimeControl.h"
#include "platform/vek/threadControl.h"
#include "platform/vek/timeControl.h"

#include <array>

namespace {

using nQVTESK100::tStatus2;

// Load, start, stop, end the scan, a software trigger.
constexpr std::array<u32, 5> kControls = {1, 2, 3, 4, 0x102};

void letTimePass()
{
    nQVVEK100::nTest::advanceVirtualClock(31'000'000);
    nQVVEK100::nTest::waitForParkedThreads();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    nQVFuzz::tInput input(data, size);
    std::vector<u8> stream = input.bytes(input.u32At());
    nQVFuzz::tModuleInSlot slot;
    nQVFuzz::tLoadedModule module;
    nQVHost::tNamedDriver named(nQVFuzz::kDriverClass);
    tStatus2 status;
    named.requests->initialize(nQVFuzz::kDriverGUID, nQVFuzz::kDeviceID, status);
    named.requests->configure(nQVFuzz::matrixConfiguration(), nQVFuzz::matrixTopology(), status);
    nQVFuzz::require(status.getCode() == 0, "the seed device did not configure");

    nQVFENRA100::tParameterBlock block;
    block.load(stream.data(), stream.size());
    i32 code = 0;
    nQVULM100::tObject* settings = block.getReader().readObject(code);
    {
        nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        nQVFENRA100::tSupervisorMap map;
        tStatus2 run;
        task.configure(nQVULM100::brokerCast<nQVFENRA100::iPrimitiveSettings>(settings), run);
        task.reserve(map, run);
        while (!input.done() && module.timeLeft()) {
            tStatus2 own;
            task.control(kControls[input.u8At() % kControls.size()], own);
            letTimePass();
        }
        tStatus2 own;
        task.release(own);
    }
    if (settings != nullptr) settings->getClass(code).deleteInstance(settings, code);
    return 0;
}
