/*
 * Decodes a bit-serial line protocol into memory reads, writes and erases. Each write of the lines
 * is compared with the previous one: a rising clock while selected goes to rise, which shifts out
 * data or passes the input bit to the Microwire or SPI decoder, and a deselection ends the
 * command. The decoders collect bits in shift_ and bits_ and log what they recognise in commands_.
 * Memory changes at once, while busyUntil_ holds the chip busy for writeTime.
 */
#include "host/models/tSerialEEPROMModel.h"

#include "host/models/iRegisterSide.h"

namespace nQVHost {
namespace {

enum : u32 {
    kDataLine = 1u << 0,
    kSelectLine = 1u << 1,
    kClockLine = 1u << 2,
};

// Microwire.
constexpr u32 kAddressBits = 11;
constexpr u32 kRead = 2;
constexpr u32 kWrite = 1;
constexpr u32 kErase = 3;
constexpr u32 kEnable = 4 + 3;
constexpr u32 kDisable = 4 + 0;
// SPI.
constexpr u32 kSPIRead = 3;
constexpr u32 kSPIWrite = 2;
constexpr u32 kSPIEnable = 6;
constexpr u32 kSPIDisable = 4;
constexpr u32 kSPIStatus = 5;
constexpr u32 kPage = 32;

}  // namespace

// The lines start in the deselected state of the kind, low for Microwire and high for SPI, so the
// first selection begins a clean command.
tSerialEEPROMModel::tSerialEEPROMModel(tKind kind)
    : kind_(kind),
      memory_(kind == tKind::kMicrowire ? 2048 : 8192, 0xFF),
      lines_(kind == tKind::kMicrowire ? 0u : u32{kSelectLine})
{
}

bool tSerialEEPROMModel::selected() const
{
    bool high = (lines_ & kSelectLine) != 0;
    return kind_ == tKind::kMicrowire ? high : !high;
}

bool tSerialEEPROMModel::busy() const { return staysBusy || nowUs() < busyUntil_; }

u32 tSerialEEPROMModel::read() const
{
    // Data being shifted out goes before the Microwire ready signal, which uses the same line.
    if (reading_) return out_;
    if (kind_ == tKind::kMicrowire && selected()) return busy() ? 0 : 1;
    return out_;
}

void tSerialEEPROMModel::write(u32 lines)
{
    bool wasSelected = selected();
    bool clockWasHigh = (lines_ & kClockLine) != 0;
    lines_ = lines;
    if (wasSelected && !selected()) {
        // This must come before the resets below, because spiDeselected uses bits_ and reading_ to
        // tell what the command was.
        if (kind_ == tKind::kSPI) spiDeselected();
        bits_ = 0;
        shift_ = 0;
        started_ = false;
        done_ = false;
        reading_ = false;
        return;
    }
    // A clock that was already high gives no edge, so the caller has to lower it between bits.
    if (selected() && !clockWasHigh && (lines & kClockLine) != 0) rise(lines & kDataLine);
}

void tSerialEEPROMModel::rise(u32 in)
{
    ++risingEdges;
    if (reading_) {
        // Bits leave highest first: 0xA0 comes out as 1, 0, 1 and then zeros. After the eighth bit
        // the next address is loaded, so one read command can run over many bytes.
        out_ = outByte_ >> (7 - outBit_) & 1;
        if (++outBit_ == 8) {
            outBit_ = 0;
            ++address_;
            outByte_ = memory_[address_ % memory_.size()];
        }
        return;
    }
    // Further clocks after a complete command are ignored until the chip is deselected.
    if (done_) return;
    if (kind_ == tKind::kMicrowire)
        microwireBit(in);
    else
        spiBit(in);
}

void tSerialEEPROMModel::startCycle() { busyUntil_ = nowUs() + writeTime; }

void tSerialEEPROMModel::microwireBit(u32 in)
{
    if (!started_) {
        started_ = in != 0;  // leading zeros come before the start bit
        return;
    }
    shift_ = shift_ << 1 | in;
    ++bits_;
    // The start bit is not counted, so opcode and address are complete after 13 bits.
    if (bits_ == 2 + kAddressBits) {
        opcode_ = shift_ >> kAddressBits;
        address_ = shift_ & ((1u << kAddressBits) - 1);
        // Opcode 00 takes its meaning from the top two address bits: address 0x600 gives 0x600 >>
        // 9 = 3 and so opcode 7, kEnable.
        if (opcode_ == 0) opcode_ = 4 + (address_ >> (kAddressBits - 2));
        if (opcode_ == kRead) {
            commands_.push_back({opcode_, address_, 0});
            reading_ = true;
            out_ = 0;  // the dummy bit
            outByte_ = memory_[address_];
            outBit_ = 0;
            return;
        }
        if (opcode_ == kWrite) return;  // the data bits follow
        done_ = true;
        commands_.push_back({opcode_, address_, 0});
        if (opcode_ == kEnable) writeEnabled_ = true;
        if (opcode_ == kDisable) writeEnabled_ = false;
        if (opcode_ == kErase) {
            // The command is already logged at this point, so a refused erase appears in commands_
            // as well as in refusedWrites.
            if (!writeEnabled_ || busy()) {
                ++refusedWrites;
                return;
            }
            memory_[address_] = 0xFF;
            startCycle();
        }
        return;
    }
    if (bits_ == 2 + kAddressBits + 8) {
        done_ = true;
        u32 data = shift_ & 0xFF;
        commands_.push_back({opcode_, address_, data});
        if (!writeEnabled_ || busy()) {
            ++refusedWrites;
            return;
        }
        memory_[address_] = static_cast<u8>(data);
        startCycle();
    }
}

void tSerialEEPROMModel::spiBit(u32 in)
{
    shift_ = shift_ << 1 | in;
    ++bits_;
    if (bits_ == 8) {
        opcode_ = shift_ & 0xFF;
        if (opcode_ == kSPIStatus) {
            commands_.push_back({opcode_, 0, 0});
            reading_ = true;
            // An idle chip with writing enabled answers 2; a busy one with writing disabled
            // answers 1.
            outByte_ = (busy() ? 1u : 0u) | (writeEnabled_ ? 2u : 0u);
            outBit_ = 0;
            address_ = 0;
            return;
        }
        if (opcode_ == kSPIEnable || opcode_ == kSPIDisable) {
            done_ = true;
            commands_.push_back({opcode_, 0, 0});
            writeEnabled_ = opcode_ == kSPIEnable;
        }
        return;
    }
    if (bits_ == 24) {
        // The opcode still sits above the address in shift_: 0x020123 gives address 0x0123.
        address_ = shift_ & 0xFFFF;
        if (opcode_ == kSPIRead) {
            commands_.push_back({opcode_, address_, 0});
            reading_ = true;
            outByte_ = memory_[address_ % memory_.size()];
            outBit_ = 0;
        }
        pending_.clear();
        return;
    }
    // Data bytes are complete at bits 32, 40 and so on. They only wait in pending_ here; memory
    // changes at deselection.
    if (opcode_ == kSPIWrite && bits_ > 24 && (bits_ - 24) % 8 == 0) {
        pending_.push_back(static_cast<u8>(shift_));
        commands_.push_back({opcode_, address_ + static_cast<u32>(pending_.size()) - 1, shift_ & 0xFF});
    }
}

void tSerialEEPROMModel::spiDeselected()
{
    if (reading_ && opcode_ == kSPIStatus) address_ = 0;
    // opcode_ survives from earlier commands, so the bit count is needed to show that this command
    // carried at least one data byte.
    if (opcode_ != kSPIWrite || bits_ < 32 || pending_.empty()) return;
    if (!writeEnabled_ || busy()) {
        ++refusedWrites;
        pending_.clear();
        return;
    }
    u32 page = address_ / kPage * kPage;
    // The address wraps within its 32-byte page: three bytes from 0x3E go to 0x3E, 0x3F and 0x20.
    for (u32 i = 0; i < pending_.size(); ++i) memory_[page + (address_ + i) % kPage] = pending_[i];
    pending_.clear();
    // An SPI write uses up the enable, so each one needs its own WREN; Microwire writing stays
    // enabled until EWDS.
    writeEnabled_ = false;
    startCycle();
}

}  // namespace nQVHost
