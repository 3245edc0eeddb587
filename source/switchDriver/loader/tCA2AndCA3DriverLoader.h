// The driver that the framework asks for when it does not know whether a CA-family PXI module is of
// the second or the third generation. On initialize it looks at the device, creates the CA2 or the
// CA3 driver by its registered name and from then on forwards every request to it, but control
// 1032, which it answers itself with the generation and the loader's mark (bit 31).
//
// A device without an id, or a simulated one, is driven as CA3; otherwise the module's
// identification value decides. The loader owns the inner driver and deletes it through its class.
#pragma once

#include "platform/fenra/iDriver.h"
#include "platform/vek/deviceTree.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tCA2AndCA3DriverLoader : public nQVULM100::tBrokerClass<tCA2AndCA3DriverLoader, nQVFENRA100::iDriver> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2AndCA3DriverLoader";
    static constexpr u32 kCA3Signature = 0x40133133;
    static constexpr u32 kLoaderMark = 0x80000000;

    tCA2AndCA3DriverLoader() noexcept = default;
    ~tCA2AndCA3DriverLoader() override;
    tCA2AndCA3DriverLoader(const tCA2AndCA3DriverLoader&) = delete;
    tCA2AndCA3DriverLoader& operator=(const tCA2AndCA3DriverLoader&) = delete;

    // -223148 when a driver is already loaded; -223149 for a device id the tree does not know.
    void initialize(const nQVULM100::tGUID& driverGUID, u32 deviceID, tStatus2& status) noexcept override;
    // -223150 before a driver is loaded.
    void control(u32 code, nQVFENRA100::iControlParameterBlock* in, nQVFENRA100::iControlParameterBlock* out,
        tStatus2& status) noexcept override;

    u32 generation() const noexcept { return generation_; }

private:
    // The identification value at 0x460 of the module's control region; 0 when it cannot be read.
    static u32 readSignature(nQVVEK100::iDevice* device, tStatus2& status) noexcept;
    static nQVFENRA100::iDriver* createDriverByName(const char* name, tStatus2& status) noexcept;

    nQVFENRA100::iDriver* inner_ = nullptr;
    u32 generation_ = 0;
};

}  // namespace nQVKOR100
