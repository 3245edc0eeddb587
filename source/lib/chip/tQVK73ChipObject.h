// The register map of the K73 controller module's chip: six byte registers in a window of the
// module's bus, each with a shadow and a dirty flag, named by field number. Field 0 is the whole
// byte. Bit 6 of VOLXIOControl is a one-shot bit: it leaves the shadow after every write of the
// register, so the next write sends 0 unless it was set again.
//
// Only the K73 driver makes a chip object (from resource creation to resource release) and only
// its four primitives use it; they keep their calls apart, as the map holds no lock. The map owns
// its window, not the bus.
#pragma once

#include "lib/registers/tRegisterMap.h"

namespace nQVKOR100 {

namespace nK73Register {
inline constexpr u32 kAcquisitionControl = 0, kSerialDataIn = 1, kSerialDataOut = 2, kVOLXIOControl = 3,
                     kVOLXIOStatus = 4, kFrontBackIOSel = 5;
inline constexpr u32 kCount = 6;
}  // namespace nK73Register

// Field numbers of the registers.
namespace nK73Field {
inline constexpr u32 kWhole = 0;
inline constexpr u32 kAcquisitionMode = 2;  // AcquisitionControl bits 3-2
inline constexpr u32 kSerialData = 1;  // SerialDataIn and SerialDataOut, bits 7-0
inline constexpr u32 kControlBit0 = 1, kControlBit1 = 2, kControlBit3 = 4, kControlBit4 = 5, kControlBit5 = 6,
                     kControlBit6 = 7, kControlBit7 = 8;  // VOLXIOControl
inline constexpr u32 kStatusBit0 = 1;  // VOLXIOStatus
inline constexpr u32 kRouteLow = 2, kRouteHigh = 4;  // FrontBackIOSel bits 2-1 and 5-4
}  // namespace nK73Field

extern const tMapLayout kK73ChipLayout;

class tQVK73ChipObject final : public tRegisterMap<nK73Register::kCount> {
public:
    // Opens a window at offset 0 of the bus; without a bus -50002, and the map refuses all bus work.
    tQVK73ChipObject(iBus* bus, tStatus2& status) noexcept : tRegisterMap(kK73ChipLayout, bus, 0, status) { }

    tRegister acquisitionControl() noexcept { return at(nK73Register::kAcquisitionControl); }
    tRegister serialDataIn() noexcept { return at(nK73Register::kSerialDataIn); }
    tRegister serialDataOut() noexcept { return at(nK73Register::kSerialDataOut); }
    tRegister volxIOControl() noexcept { return at(nK73Register::kVOLXIOControl); }
    tRegister volxIOStatus() noexcept { return at(nK73Register::kVOLXIOStatus); }
    tRegister frontBackIOSel() noexcept { return at(nK73Register::kFrontBackIOSel); }

    // Sets one field and writes its register whether or not the byte changed: every change the
    // primitives make reaches the chip at once.
    void writeForced(tRegister reg, u32 field, u32 value, tStatus2& status) noexcept
    {
        reg.set(field, value, status);
        reg.flush(status, 1);
    }
};

}  // namespace nQVKOR100
