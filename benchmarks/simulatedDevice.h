// A CA2 driver on a simulated module, made through the module's entry points and configured with a
// matrix from the topology builder, for the benchmarks: everything they measure goes through the
// control requests. The module is loaded once for the process.
#pragma once

#include "host/loader/tNamedDriver.h"
#include "host/requests/tDriverRequests.h"
#include "host/topology/tTopology.h"

#include <memory>
#include <vector>

namespace nQVBench {

// A matrix of `rows` x `columns`; the routing options of the refusal cases.
struct tMatrixShape {
    u32 rows = 4;
    u32 columns = 32;
    // Every row from r3 and every column reserved for routing.
    bool routing = false;
    // Row r1's crosspoints on an analog-bus line, which a device of its own may not take.
    bool rowLine = false;
    // Each column the common of a MUX over the rows, so that no route passes a column.
    bool mux = false;
    // Rows r0 and r2 sources of signals of their own.
    bool sources = false;
};

nQVHost::tTopology matrixTopology(const tMatrixShape& shape);
nQVHost::tConfiguration simulatedConfiguration();

class tSimulatedDevice {
public:
    // Initialised, and configured unless `configure` is false.
    explicit tSimulatedDevice(const tMatrixShape& shape, bool configure = true);
    // Initialised and configured with a topology of its own.
    explicit tSimulatedDevice(nQVHost::tTopology topology);
    ~tSimulatedDevice();
    tSimulatedDevice(const tSimulatedDevice&) = delete;
    tSimulatedDevice& operator=(const tSimulatedDevice&) = delete;

    nQVHost::tDriverRequests& requests() { return *driver_.requests; }
    const nQVHost::tTopology& topology() const { return topology_; }
    // The status code of configure.
    i32 configured() const { return configured_; }

private:
    nQVHost::tTopology topology_;
    nQVHost::tNamedDriver driver_;
    i32 configured_ = 0;
};

// Loads the module on the first call.
void loadModule();

// The kernel bytes held now.
u64 bytesHeld();

// The scan settings of `steps` terminal actions on row r0: connect a column, disconnect it, the next.
std::vector<u8> scanSettings(u32 steps);

}  // namespace nQVBench
