/*
 * Models two modules whose relay state follows from register writes. For the multiplexer, a store
 * compares the relay image gathered from several registers before and after the write, and a
 * change starts the settle time that the status read checks; the same store feeds a channel list
 * and its cursor. The eight-relay module takes its whole mask from one checked control word.
 */
#include "host/models/tChassisModules.h"

namespace nQVHost {
namespace {

// Where each bank of the A2 multiplexer lies: register, first bit, relays.
struct tBankField {
    u32 reg;
    u32 shift;
    u32 relays;
};
constexpr tBankField kA2Banks[8] = {
    {tVOLXA2Registers::kBanks0To3, 0, 8},
    {tVOLXA2Registers::kBanks0To3, 8, 8},
    {tVOLXA2Registers::kBanks0To3, 16, 8},
    {tVOLXA2Registers::kBanks0To3, 24, 8},
    {tVOLXA2Registers::kBank4, 3, 2},
    {tVOLXA2Registers::kBanks5And6, 2, 3},
    {tVOLXA2Registers::kBanks5And6, 9, 3},
    {tVOLXA2Registers::kBank7, 8, 3},
};

}  // namespace

u64 tVOLXA2Registers::relayImage()
{
    u64 image = 0;
    for (u32 bank = 0; bank < 8; ++bank) {
        const tBankField& field = kA2Banks[bank];
        // A bank with fewer than eight relays leaves the upper bits of its byte 0, so relay 34
        // never reads closed. Relay 33 is bank 4, bit 1: with the shift of 3 that is bit 4 of
        // register 1.
        u64 bits = plain(field.reg) >> field.shift & ((1u << field.relays) - 1);
        image |= bits << (8 * bank);
    }
    return image;
}

bool tVOLXA2Registers::isClosed(u32 relay) { return relay < 64 && (relayImage() >> relay & 1) != 0; }

u32 tVOLXA2Registers::load(u32 reg)
{
    if (reg == kQueryAnswer) return variantAsked_ ? variant & 0xFFFF : 0;
    if (reg != kStatus) return plain(reg);
    return faults.staysBusy || nowUs() < settledAt_ ? 0 : 1;
}

std::optional<u32> tVOLXA2Registers::selected() const
{
    if (!cursor_ || *cursor_ >= selects_.size()) return std::nullopt;
    return selects_[*cursor_];
}

void tVOLXA2Registers::scanSide(u32 reg, u32 old, u32 value)
{
    auto rising = [&](u32 bit) { return (old >> bit & 1) == 0 && (value >> bit & 1) != 0; };
    if (reg == kSelectData) {
        if (selects_.size() >= kSelectDepth)
            ++selectOverflows;
        else
            selects_.push_back(value & 0x1FF);
    }
    // Emptying comes before stepping, so a write that raises bits 18 and 15 together leaves
    // nothing selected.
    if (reg == kBank4 && rising(18)) {
        selects_.clear();
        cursor_.reset();
    }
    if (reg == kBank7 && rising(7)) cursor_ = 0;
    // A step needs an earlier first selection. With three entries the cursor goes from 2 to (2 +
    // 1) % 3 = 0.
    if (reg == kBank4 && rising(15) && cursor_ && !selects_.empty()) cursor_ = (*cursor_ + 1) % selects_.size();
}

void tVOLXA2Registers::store(u32 reg, u32 value)
{
    if (reg == kQuery) variantAsked_ = (value & 0xFF) == kVariantQuery;
    // The image and the old register value must be taken before the register is overwritten, or no
    // move or rising bit would be seen.
    u64 before = relayImage();
    scanSide(reg, plain(reg), value);
    registers_[reg] = value;
    if (relayImage() == before) return;
    ++moves;
    settledAt_ = nowUs() + settleTime;
}

u32 tK53Registers::load(u32 reg)
{
    if (reg != kStatus) return plain(reg);
    return faults.staysBusy || nowUs() < settledAt_ ? 0 : 1;
}

void tK53Registers::store(u32 reg, u32 value)
{
    registers_[reg] = value;
    if (reg != kControl) return;
    auto mask = static_cast<u8>(value);
    // For mask 0x05 the word must be 0xFFFFFA05. The cast is needed because ~ works on an int and
    // sets the bits above the byte; a word that fails moves nothing.
    if (value >> 16 != 0xFFFF || static_cast<u8>(value >> 8) != static_cast<u8>(~mask)) {
        ++unknownWords;
        return;
    }
    if (mask != mask_) settledAt_ = nowUs() + settleTime;
    mask_ = mask;
}

}  // namespace nQVHost
