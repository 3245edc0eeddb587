/*
 * Holds the flash controller for the lifetime of one object. Construction takes the lock, sets up
 * the two waits, saves the access mode and switches to flash mode for one slot; commands then run
 * one at a time, and destruction restores the mode before it releases the lock.
 */
#include "carrier/registerMaps/tFlashOperation.h"

namespace nQVTESSEL100 {

using nQVKOR100::setError;
using nQVKOR100::tFieldWaitSettings;
using nQVVEK100::tTimeUnit;

tFlashOperation::tFlashOperation(tBaseRegisterMap& map, iSync* lock, const tFlashCommandTable& commands,
    u64 modeTimeout, u32 slot, bool simulated, tStatus2& status) noexcept
    : map_(map),
      lock_(lock),
      commands_(commands),
      savedMode_(commands[tFlashWord::kIdleMode]),
      wantedMode_(commands[tFlashWord::kIdleMode]),
      slot_(slot),
      simulated_(simulated)
{
    if (status.isFatal()) return;
    if (lock_ == nullptr) {
        setError(status, nQVKOR100::kStatusInvalidArgument);
        return;
    }
    lock_->acquire(status);
    // The destructor goes by this flag: without the lock it touches neither the registers nor the
    // lock.
    locked_ = status.isNotFatal();
    if (!locked_) return;
    constexpr u32 kPollAtOnce = tFieldWaitSettings::kNoPollInterval;
    doneWait_.configure(
        {0, kFlashCommandTimeout, nQVKOR100::kStatusFlashTimeout, tTimeUnit::kMilliseconds, kPollAtOnce}, map_,
        nBaseRegister::kFlashDone, status);
    // This wait polls the object itself, through read() below, while the command wait polls the
    // register map.
    modeWait_.configure({0, modeTimeout, nQVKOR100::kStatusFlashTimeout, tTimeUnit::kMilliseconds, kPollAtOnce}, *this,
        nBaseRegister::kFlashMode, status);
    begin(status);
}

tFlashOperation::~tFlashOperation()
{
    if (!locked_) return;
    // The restore runs on its own status, so an error in the caller's does not stop the mode from
    // being put back.
    tStatus2 own;
    setAccessMode(savedMode_, own);
    lock_->release();
}

void tFlashOperation::begin(tStatus2& status) noexcept
{
    // A read under an error would leave all ones in the shadow, which the mode restore would write.
    if (status.isFatal()) return;
    savedMode_ = map_.readReg7CBits0to1(status);
    setAccessMode(commands_[tFlashWord::kFlashMode], status);
    // The slot is written even when the register already holds it.
    map_.write(nBaseRegister::kFlashDevice, slot_ - 1, status, 1);
}

void tFlashOperation::setAccessMode(u32 mode, tStatus2& status) noexcept
{
    map_.set(nBaseRegister::kFlashMode, mode, status);
    map_.setReg7CBit2(1, status);
    // Mode and apply bit go out in one forced write, so the register is written even when the
    // shadow already holds both.
    map_.flushRegister(nBaseRegister::kReg7C, status, 1);
    if (simulated_ || status.isFatal()) return;
    wantedMode_ = mode;
    modeWait_.wait(false, status);
}

u8 tFlashOperation::runCommand(tFlashWord command, u64 address, u8 data, tStatus2& status) noexcept
{
    constexpr u8 kNoByte = 255;
    if (status.isFatal() || nQVKOR100::countTooLarge(address, status)) return kNoByte;
    map_.writeReg80Bits0to23(static_cast<u32>(address), status, 0);
    map_.set(nBaseRegister::kFlashCommand, commands_[command], status);
    map_.set(nBaseRegister::kFlashData, data, status);
    // Forced because commands repeat: two kReadNext in a row with the same data leave the register
    // value unchanged, and an unforced flush would skip the second.
    map_.flushRegister(nBaseRegister::kReg84, status, 1);
    doneWait_.wait(false, status);
    // The wait's last read left the controller's data byte in the shadow.
    return static_cast<u8>(map_.get(nBaseRegister::kFlashReadData, status));
}

// Turns the mode comparison into a flag for the mode wait: with 2 wanted, it gives 0 until bits
// 0-1 read back as 2, then 1.
u32 tFlashOperation::read(u32 fieldId, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (fieldId != nBaseRegister::kFlashMode) {
        setError(status, nQVKOR100::kStatusInvalidArgument);
        return 0;
    }
    return map_.readReg7CBits0to1(status) == wantedMode_ ? 1 : 0;
}

}  // namespace nQVTESSEL100
