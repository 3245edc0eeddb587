// The K73 controller module's chip as its bus sees it: six byte registers at offsets 7
// (AcquisitionControl), 15 (SerialDataIn), 16 (SerialDataOut), 17 (VOLXIOControl), 18
// (VOLXIOStatus) and 19 (FrontBackIOSel). The input registers read what the test puts on the
// module's lines; SerialDataOut cannot be read (all ones); the others read back what was written,
// except that VOLXIOControl bit 6 is a pulse and always reads 0. Every access is logged in order.
#pragma once

#include "platform/vek/bus.h"

#include <map>
#include <vector>

namespace nQVHost {

class tK73ChipModel final : public nQVVEK100::iHardwareModel {
public:
    enum tOffset : u32 {
        kAcquisitionControl = 7,
        kSerialDataIn = 15,
        kSerialDataOut = 16,
        kVOLXIOControl = 17,
        kVOLXIOStatus = 18,
        kFrontBackIOSel = 19,
    };
    struct tAccess {
        bool write;
        u32 offset;
        u8 value;
        friend bool operator==(const tAccess&, const tAccess&) = default;
    };

    u8 serialIn = 0;
    u8 statusLines = 0;

    const std::vector<tAccess>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // The bytes written to one offset, in order.
    std::vector<u8> writesTo(u32 offset) const;
    // What the chip holds now at an offset; not logged.
    u8 held(u32 offset) const;
    // Sets what a register holds, as if written; not logged.
    void put(u32 offset, u8 value) { written_[offset] = value; }

    u8 read8(u32 address) noexcept override;
    void write8(u32 address, u8 value) noexcept override;
    u32 read32(u32) noexcept override { return 0xFFFFFFFF; }
    void write32(u32, u32) noexcept override { }

private:
    std::map<u32, u8> written_;
    std::vector<tAccess> log_;
};

}  // namespace nQVHost
