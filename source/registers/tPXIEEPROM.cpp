#include "registers/tPXIEEPROM.h"

#include "utility/pollUntil.h"

namespace nQVKOR100 {
namespace {

// The command words of the two kinds of EEPROM: opcode, the shift that places it, and the clocks
// of the whole command (opcode, address and data).
struct tCommandSet {
    u32 chipSelect;
    u32 readOpcode, readShift, readClocks;
    u32 enableOpcode, enableShift, enableClocks;
    u32 writeOpcode, writeShift, writeClocks;
};
constexpr tCommandSet kMicrowireCommands = {1, 6, 19, 22, 19, 9, 14, 5, 19, 22};  // start bit, opcode, 11 address bits
constexpr tCommandSet kSPICommands = {0, 3, 24, 32, 6, 0, 8, 2, 24, 32};  // opcode, 16 address bits

// Microwire: the erase that goes before each write (start bit, ERASE, address).
constexpr u32 kEraseWord = 0x3800;
constexpr u32 kEraseClocks = 14;
// SPI: write disable after each write, and the status read (RDSR, then 8 status clocks).
constexpr u32 kWriteDisableWord = 4;
constexpr u32 kWriteDisableClocks = 8;
constexpr u32 kReadStatusWord = 0x0500;
constexpr u32 kReadStatusClocks = 16;
constexpr u32 kWriteInProgress = 1;

// The ends of a command: the register values that take the chip select away.
constexpr u32 kEndHighSelect[] = {1, 0};
constexpr u32 kEndLowSelect[] = {0, 2};

constexpr u64 kReadyLimit = 15000;  // microseconds
constexpr u64 kFirstReadyPause = 500;

}  // namespace

u32 reverseBits(u32 word, u32 count) noexcept
{
    u32 reversed = 0;
    for (u32 j = 0; j < count; ++j) reversed |= (word >> j & 1) << (count - 1 - j);
    return reversed;
}

tPXIEEPROM::tPXIEEPROM(u32 type, iSerial* line, u32 serialRegister, u32 size, tStatus2& status) noexcept
{
    initialize(type, line, serialRegister, size, status);
}

tPXIEEPROM::~tPXIEEPROM()
{
    tStatus2 own;
    endSerialOp(own);
}

void tPXIEEPROM::initialize(u32 type, iSerial* line, u32 serialRegister, u32 size, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tCommandSet& set = type == kMicrowire ? kMicrowireCommands : kSPICommands;
    chipSelect_ = set.chipSelect;
    read_ = {set.readOpcode, set.readShift, set.readClocks};
    writeEnable_ = {set.enableOpcode, set.enableShift, set.enableClocks};
    write_ = {set.writeOpcode, set.writeShift, set.writeClocks};
    line_ = line;
    register_ = serialRegister;
    size_ = size;
    type_ = type == kMicrowire ? kMicrowire : kSPI;
    if (line_ == nullptr) setError(status, kStatusInvalidArgument);
}

u32 tPXIEEPROM::send(u32 word, u32 clocks, tStatus2& status) noexcept
{
    u32 in = 0;
    line_->clkOut32(register_, reverseBits(word, clocks), clocks, chipSelect_, in, status);
    return in;
}

// Also after an error: a chip left selected would take the next command as the rest of this one.
void tPXIEEPROM::endCommand(tStatus2& status) noexcept
{
    runAlways(status, [&](tStatus2& own) {
        for (u32 value : chipSelect_ == 1 ? kEndHighSelect : kEndLowSelect) line_->write32(register_, value, 0, own);
    });
}

void tPXIEEPROM::blockRead(u32 offset, u32 count, u8* buffer, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (buffer == nullptr || line_ == nullptr) return setError(status, kStatusInvalidArgument);
    if (!withinEEPROM(offset, count, size_, status)) return;
    for (u32 i = 0; i < count && status.isNotFatal(); ++i) {
        u32 word = (read_.opcode << read_.shift) + ((offset + i) << 8);
        buffer[i] = static_cast<u8>(send(word, read_.clocks, status));
        endCommand(status);
    }
}

void tPXIEEPROM::blockWrite(u32 offset, u32 count, const u8* data, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if ((data == nullptr && count != 0) || line_ == nullptr) return setError(status, kStatusInvalidArgument);
    if (!withinEEPROM(offset, count, size_, status)) return;
    for (u32 done = 0; done < count && status.isNotFatal();) {
        u32 at = offset + done;
        u32 piece = kPageBytes - at % kPageBytes;
        if (piece > count - done) piece = count - done;
        writePage(at, piece, data + done, status);
        done += piece;
    }
    verifyWritten(*this, offset, count, data, status);
}

void tPXIEEPROM::writePage(u32 offset, u32 count, const u8* data, tStatus2& status) noexcept
{
    if (offset % kPageBytes + count > kPageBytes) return setError(status, kStatusInvalidArgument);
    for (u32 i = 0; i < count && status.isNotFatal(); ++i) {
        u32 at = offset + i;
        send(writeEnable_.opcode << writeEnable_.shift, writeEnable_.clocks, status);
        endCommand(status);
        if (type_ == kMicrowire) {
            send(kEraseWord + at, kEraseClocks, status);
            waitForEEPROMReady(status);
            endCommand(status);
        }
        send((write_.opcode << write_.shift) + (at << 8) + data[i], write_.clocks, status);
        if (type_ == kSPI) endCommand(status);
        waitForEEPROMReady(status);
        if (type_ == kSPI) send(kWriteDisableWord, kWriteDisableClocks, status);
        endCommand(status);
    }
}

bool tPXIEEPROM::isBusy(tStatus2& status) noexcept
{
    if (type_ == kMicrowire) return (line_->read32(register_, status) & 1) == 0;  // the data line reads 0
    u32 in = send(kReadStatusWord, kReadStatusClocks, status);
    endCommand(status);
    return (in & kWriteInProgress) != 0;
}

void tPXIEEPROM::waitForEEPROMReady(tStatus2& status) noexcept
{
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = kFirstReadyPause;
    plan.pauseFirst = true;  // a write takes the chip at least one interval
    plan.intervals = &poll_;
    plan.lastLook = tLastLook::kWithdrawsTimeout;
    pollWithin(
        kReadyLimit, plan, [&](tStatus2& s) { return isBusy(s) ? 1u : 0u; }, [](u32 busy) { return busy == 0; },
        status);
}

void tPXIEEPROM::startSerialOp(tStatus2& status) noexcept
{
    if (status.isFatal() || serialOpOpen_ != 0 || line_ == nullptr) return;
    tStatus2 own;
    line_->startSerialOp(own);
    if (own.isNotFatal()) serialOpOpen_ = 1;
    status.merge(own);
}

void tPXIEEPROM::endSerialOp(tStatus2& status) noexcept
{
    if (serialOpOpen_ == 0) return;
    serialOpOpen_ = 0;
    runAlways(status, [&](tStatus2& own) { line_->endSerialOp(own); });
}

}  // namespace nQVKOR100
