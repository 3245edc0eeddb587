// The register storage that drivers hand to their primitives: it owns a real storage and forwards
// the hardware side to it, or, while simulated, keeps only its image and never touches the bus. A
// driver switches all its storages with setSimulated when its simulation mode changes; a storage
// made simulated has no real storage and stays simulated.
//
// A read-only register becomes readable and writable, so that a simulated image can be seeded.
#pragma once

#include "platform/tolm/hwStorage.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVTOLM100::iHWStorage;
using nQVTOLM100::tHWStorage;

class tHWStorageWithSimulation final
    : public nQVULM100::tCastableClass<tHWStorageWithSimulation, nQVTOLM100::tHWStorage> {
public:
    // Takes ownership of the real storage. A construction that fails leaves it simulated.
    tHWStorageWithSimulation(iHWStorage* real, tStatus2& status) noexcept;
    // A storage that lives on its image alone.
    tHWStorageWithSimulation(u32 length, tAccess access, tVolatile volatility, tStatus2& status) noexcept;
    ~tHWStorageWithSimulation() override;

    u32 isSimulated() const noexcept { return simulated_; }
    iHWStorage* realStorage() const noexcept { return real_; }

    // Entering simulation first writes what the image holds and the module lacks; leaving it takes the
    // real storage's image back and drops whatever was written while simulated. Leaving is -200193
    // for a storage without a real one.
    void setSimulated(u32 simulated, tStatus2& status) noexcept;

    // A strobe: the bit goes to the module set, and the image keeps it clear (the next write or flush
    // carries the 0). The storage's lock is held across, so that no other write comes between.
    void pulseStorageBit(u32 position, tStatus2& status) noexcept;

    // The park flag belongs to the real storage.
    void setParkFlag(u32 flag, tStatus2& status) noexcept override;

protected:
    void _read(tStatus2& status) noexcept override;
    void _write(tStatus2& status) noexcept override;
    void _flushBus(tStatus2& status) noexcept override;

private:
    u32 simulated_ = 1;
    iHWStorage* real_ = nullptr;
};

}  // namespace nQVKOR100
