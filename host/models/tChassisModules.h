// The register sides of two chassis modules, written from the hardware's side.
//
// tVOLXA2Registers, the A2 multiplexer: its relays follow its registers as last written: banks 0 to
// 3 are the four bytes of register 55, bank 4 bits 3 and 4 of register 1, bank 5 bits 2 to 4 and
// bank 6 bits 9 to 11 of register 6, bank 7 bits 8 to 10 of register 52 (bit n of a bank's field is
// relay 8 x bank + n). Status bit 0 is 1 while idle and 0 for the settle time after relays moved.
// Its scan side is a list of channel selects: register 5 appends the low 9 bits of what is written
// to it, a rising bit 18 of register 1 empties it, a rising bit 7 of register 52 selects its first
// entry and a rising bit 15 of register 1 the next one, from the last back to the first.
//
// tK53Registers, the eight-relay module of the A1 family: register 1 takes the control word (0xFFFF
// in bits 16 to 31, the complement of the closed mask in bits 8 to 15, the mask in bits 0 to 7);
// register 2 reads 1 while idle and 0 for the settle time after relays moved.
//
// tK2XRegisters, the relay modules of the K2X family: bit n of register 1 drives relay n (16 relays
// on the K22, 32 on the K21 and K23); the K23's outputs are active-low, so a 0 closes its relay.
// The module has no status register.
#pragma once

#include "host/models/iRegisterSide.h"

#include <optional>

namespace nQVHost {

class tVOLXA2Registers final : public tLoggedRegisters {
public:
    enum tRegister : u32 {
        kBank4 = 1,
        kStatus = 2,
        kBanks5And6 = 6,
        kBanks0To3 = 55,
        kBank7 = 52,
        kSelectData = 5,
        kQuery = 40,
        kQueryAnswer = 41,
    };
    static constexpr u32 kVariantQuery = 12;
    static constexpr u32 kSelectDepth = 512;

    bool isClosed(u32 relay);
    // The select list as loaded, and the entry selected now (none before the first selection).
    const std::vector<u32>& selects() const { return selects_; }
    std::optional<u32> selected() const;
    u32 selectOverflows = 0;
    // Times the relays moved.
    u32 moves = 0;
    u64 settleTime = 400;
    // What register 41 answers to the variant query.
    u32 variant = 0x0D05;

protected:
    u32 load(u32 reg) override;
    void store(u32 reg, u32 value) override;

private:
    u64 relayImage();
    bool variantAsked_ = false;
    void scanSide(u32 reg, u32 old, u32 value);

    u64 settledAt_ = 0;
    std::vector<u32> selects_;
    std::optional<u64> cursor_;
};

class tK53Registers final : public tLoggedRegisters {
public:
    enum tRegister : u32 {
        kControl = 1,
        kStatus = 2,
    };

    bool isClosed(u32 relay) const { return relay < 8 && (mask_ >> relay & 1) != 0; }
    u32 unknownWords = 0;
    u64 settleTime = 300;

protected:
    u32 load(u32 reg) override;
    void store(u32 reg, u32 value) override;

private:
    u8 mask_ = 0;
    u64 settledAt_ = 0;
};

class tK2XRegisters final : public tLoggedRegisters {
public:
    enum tRegister : u32 {
        kRelays = 1,
        kUpperRelays = 6,
    };

    explicit tK2XRegisters(bool activeLow = false) : activeLow_(activeLow) { }
    bool isClosed(u32 relay) const { return relay < 32 && ((plain(kRelays) >> relay & 1) != 0) != activeLow_; }

private:
    bool activeLow_;
};

}  // namespace nQVHost
