// The register side of a PXIA1 relay module: 16-bit registers whose numbers are byte offsets.
//
// A word written to register 10 carries a bank in bits 8 to 13 (below 48) and the bank's new closed
// mask in bits 0 to 7; code 50 waits for a trigger and code 56 only carries flags. After a word the
// module is not ready (status bit 3) for the word time, and after a word that moves relays its
// relays are not settled (status bit 15) for the settle time. Status register 18 idles at 0x8009. A
// word written while the module is not ready is counted as an overlap.
#pragma once

#include "host/models/iRegisterSide.h"

namespace nQVHost {

class tPXIA1Registers final : public tLoggedRegisters {
public:
    enum tRegister : u32 {
        kControlOffset = 4,
        kCommand = 10,
        kControl = 16,
        kStatus = 18,
        kTiming = 20,
    };
    static constexpr u32 kIdle = 0x8009;

    bool isClosed(u32 relay) const { return (banks_[(relay / 8) % 48] >> (relay % 8) & 1) != 0; }
    const std::vector<u32>& executed() const { return executed_; }

    u64 wordTime = 20;
    u64 settleTime = 300;
    u32 overlaps = 0;
    u32 unknownWords = 0;

protected:
    u32 load(u32 reg) override;
    void store(u32 reg, u32 value) override;

private:
    u8 banks_[48] = {};
    std::vector<u32> executed_;
    u64 readyAt_ = 0;
    u64 settledAt_ = 0;
};

}  // namespace nQVHost
