// The digital ports of a module, each wrapped in an immediate digital resource and published in
// the framework's resource pool under the driver GUID, the immediate-digital name and the port
// index. The driver owns the ports and the resources; the pool only points at them while they are
// published, so they are deleted only once the pool has let them go.
#pragma once

#include "hwPrimitives/digital/tDigitalPort.h"
#include "platform/fenra/resourcePool.h"
#include "platform/vek/tVector.h"

namespace nQVKOR100 {

using nQVULM100::tGUID;

class tDigitalResources {
public:
    tDigitalResources() noexcept = default;
    ~tDigitalResources() { deleteAll(); }
    tDigitalResources(const tDigitalResources&) = delete;
    tDigitalResources& operator=(const tDigitalResources&) = delete;

    // A port drives one 32-relay word of the module; no module has more ports than this, and the
    // count comes from the configure stream, so a larger one is refused before anything is made.
    static constexpr u32 kMaxPorts = 256;

    // Ports 0 to count - 1 over the command object, up to the first error: a count above kMaxPorts,
    // or a port or resource that cannot be made, is -223100; a list that cannot grow -50352.
    void create(const tGUID& driverGUID, u32 count, iCommand* command, tStatus2& status) noexcept;
    // Takes every entry of the GUID out of the pool and deletes the ports and resources; when the
    // pool could not be asked or refused, they stay published and are kept.
    void remove(const tGUID& driverGUID, tStatus2& status) noexcept;

    u64 count() const noexcept { return ports_.size(); }

private:
    void deleteAll() noexcept;

    nQVVEK100::tVector<nQVWEX110::tImmedDigResource*> resources_;
    nQVVEK100::tVector<tDigitalPort*> ports_;
};

}  // namespace nQVKOR100
