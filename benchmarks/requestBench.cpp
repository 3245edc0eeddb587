// The cost of the driver's requests on simulated CA2 devices, through the control requests: direct
// connects and disconnects on small and wide matrices, refused connects and path searches on a
// 16 x 132 matrix whose routing rows and columns are all reserved, configure, preparing a scan, and
// the memory that a configured device holds.
//
//     qvkork_bench                   Google Benchmark's times
//     qvkork_bench --instructions    under callgrind (scripts/bench): each case's requests alone,
//                                    one dump of counts each, and the memory held
#include "benchmarks/simulatedDevice.h"
#include "host/topology/routeGadgets.h"
#include "platform/fenra/runtimeControl.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using nQVBench::tMatrixShape;
using nQVBench::tSimulatedDevice;
using nQVTESK100::tStatus2;

// What one round of a case does: `before`, outside the measure, makes what the round needs; `run`
// sends the requests that are measured.
struct tRound {
    std::function<void()> run;
    std::function<void()> before = [] {};
};

// One measured case: `prepare` makes what every round needs, outside the measure; a round sends
// `requests` requests.
struct tCase {
    std::string name;
    u32 requests;
    std::function<tRound()> prepare;
};

void expect(i32 code, const char* what)
{
    if (code == 0) return;
    std::fprintf(stderr, "%s: status %d\n", what, code);
    std::abort();
}

tCase connectAndDisconnect(u32 rows, u32 columns)
{
    return {"connect and disconnect " + std::to_string(rows) + "x" + std::to_string(columns), 2, [rows, columns] {
                auto device = std::make_shared<tSimulatedDevice>(tMatrixShape{.rows = rows, .columns = columns});
                expect(device->configured(), "configure");
                return tRound{.run = [device] {
                    tStatus2 status;
                    device->requests().connect(u"r0", u"c0", status);
                    device->requests().disconnect(u"r0", u"c0", status);
                    expect(status.getCode(), "connect and disconnect");
                }};
            }};
}

// A connect of r0 to r1 and the path search for it, on 16 x 132 with every row from r3 and every
// column reserved for routing, r1 cut off: carrying r2's signal where r0 has its own, behind a line that the device may
// not take, or behind columns that are each the common of a MUX over the rows, which no route may pass
// from one input to another.
enum class tCutOff { kBusyChannel, kBlockedLine, kMux };

tCase refusal(tCutOff cut, bool findPath)
{
    const char* names[] = {"busy channel", "blocked line", "MUX"};
    std::string name = std::string(findPath ? "1014 find path" : "refused connect") + ", r1 cut off by a " +
        names[static_cast<int>(cut)];
    return {name, 1, [cut, findPath] {
                tMatrixShape shape{.rows = 16,
                    .columns = 132,
                    .routing = true,
                    .rowLine = cut == tCutOff::kBlockedLine,
                    .mux = cut == tCutOff::kMux,
                    .sources = cut == tCutOff::kBusyChannel};
                auto device = std::make_shared<tSimulatedDevice>(shape);
                expect(device->configured(), "configure");
                if (cut == tCutOff::kBusyChannel) {
                    tStatus2 status;
                    device->requests().connect(u"r2", u"r1", status);
                    expect(status.getCode(), "the connect that cuts r1 off");
                }
                return tRound{.run = [device, findPath] {
                    tStatus2 status;
                    if (findPath)
                        device->requests().findPath(u"r0", u"r1", status);
                    else
                        device->requests().connect(u"r0", u"r1", status);
                    if (!findPath && status.getCode() >= 0) {
                        std::fprintf(stderr, "the connect was not refused\n");
                        std::abort();
                    }
                }};
            }};
}

// A connect of s to t and the path search for it on a topology where no route exists, and the
// search would enumerate the simple paths of a clique of routing channels unless the distance of a
// MUX common channel entered from an input is measured without that channel.
tCase muxGadget(bool findPath)
{
    constexpr u32 kClique = 40;
    std::string name = std::string(findPath ? "1014 find path" : "refused connect") + ", MUX gadget with a clique of " +
        std::to_string(kClique);
    return {name, 1, [findPath] {
                auto device = std::make_shared<tSimulatedDevice>(nQVHost::muxGadget(kClique));
                expect(device->configured(), "configure");
                return tRound{.run = [device, findPath] {
                    tStatus2 status;
                    if (findPath) {
                        device->requests().findPath(u"s", u"t", status);
                        expect(status.getCode(), "find path");
                    } else {
                        device->requests().connect(u"s", u"t", status);
                        if (status.getCode() != -200180) {
                            std::fprintf(stderr, "the connect was not refused for want of a route\n");
                            std::abort();
                        }
                    }
                }};
            }};
}

tCase configure(u32 rows, u32 columns)
{
    return {"configure " + std::to_string(rows) + "x" + std::to_string(columns), 1, [rows, columns] {
                tMatrixShape shape{.rows = rows, .columns = columns};
                // A device is configured once: each round configures a new one.
                auto device = std::make_shared<std::unique_ptr<tSimulatedDevice>>();
                auto make = [device, shape] {
                    device->reset();
                    *device = std::make_unique<tSimulatedDevice>(shape, false);
                };
                return tRound{.run =
                                  [device] {
                                      tStatus2 status;
                                      (*device)->requests().configure(
                                          nQVBench::simulatedConfiguration(), (*device)->topology(), status);
                                      expect(status.getCode(), "configure");
                                  },
                    .before = make};
            }};
}

// Load (the FIFO supervisor's control 1) works out the scan's words on a copy of the switch state.
struct tPreparedScan {
    std::shared_ptr<tSimulatedDevice> device;
    nQVULM100::tObject* settings = nullptr;
    ~tPreparedScan()
    {
        i32 code = 0;
        if (settings != nullptr) settings->getClass(code).deleteInstance(settings, code);
    }
};

tCase prepareScan(u32 steps)
{
    return {"prepare a scan of " + std::to_string(steps) + " steps", 1, [steps] {
                auto scan = std::make_shared<tPreparedScan>();
                scan->device = std::make_shared<tSimulatedDevice>(tMatrixShape{});
                std::vector<u8> stream = nQVBench::scanSettings(steps);
                nQVFENRA100::tParameterBlock block;
                block.load(stream.data(), stream.size());
                i32 code = 0;
                scan->settings = block.getReader().readObject(code);
                return tRound{.run = [scan] {
                    tStatus2 status;
                    nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
                    nQVFENRA100::tSupervisorMap map;
                    task.configure(nQVULM100::brokerCast<nQVFENRA100::iPrimitiveSettings>(scan->settings), status);
                    task.reserve(map, status);
                    task.control(1, status);
                    expect(status.getCode(), "load");
                    task.release(status);
                }};
            }};
}

std::vector<tCase> cases()
{
    std::vector<tCase> all = {connectAndDisconnect(4, 32), connectAndDisconnect(4, 512)};
    for (tCutOff cut : {tCutOff::kBusyChannel, tCutOff::kBlockedLine, tCutOff::kMux})
        for (bool findPath : {false, true}) all.push_back(refusal(cut, findPath));
    for (bool findPath : {false, true}) all.push_back(muxGadget(findPath));
    all.push_back(configure(4, 32));
    all.push_back(configure(16, 132));
    all.push_back(prepareScan(400));
    all.push_back(prepareScan(4000));
    return all;
}

// Under callgrind: each case's requests counted alone, in a dump named after the case, with the
// number of requests and the configure stream's bytes in the name.
void countInstructions()
{
    constexpr u32 kRounds = 10;
    for (const tCase& c : cases()) {
        tRound round = c.prepare();
        round.before();
        round.run();  // the first round may fill what later ones reuse
        CALLGRIND_ZERO_STATS;
        for (u32 i = 0; i < kRounds; ++i) {
            round.before();
            CALLGRIND_TOGGLE_COLLECT;
            round.run();
            CALLGRIND_TOGGLE_COLLECT;
        }
        std::string dump = c.name + " / " + std::to_string(kRounds * c.requests);
        CALLGRIND_DUMP_STATS_AT(dump.c_str());
    }
    for (auto [rows, columns] : {std::pair{4u, 32u}, std::pair{16u, 132u}}) {
        std::vector<u8> stream = nQVHost::tDriverRequests::configurationStream(
            nQVBench::simulatedConfiguration(), nQVBench::matrixTopology({.rows = rows, .columns = columns}));
        std::printf("configure stream %ux%u: %zu bytes\n", rows, columns, stream.size());
    }
    u64 before = nQVBench::bytesHeld();
    {
        tSimulatedDevice device(tMatrixShape{.rows = 16, .columns = 132});
        expect(device.configured(), "configure");
        std::printf("memory held by a configured 16x132 device: %llu bytes\n",
            static_cast<unsigned long long>(nQVBench::bytesHeld() - before));
    }
}

void registerBenchmarks()
{
    for (const tCase& c : cases())
        benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) {
            tRound round = c.prepare();
            for (auto _ : state) {
                state.PauseTiming();
                round.before();
                state.ResumeTiming();
                round.run();
            }
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * c.requests);
        });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--instructions") == 0) {
        countInstructions();
        return 0;
    }
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
