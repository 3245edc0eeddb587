/*
 * Moves storage images to and from a module through the communicator. A register travels as one
 * 32-bit value with the image in its low bits, while the EEPROM storage keeps one flag per byte to
 * know what to send. _changed raises those flags, and reads and successful writes lower them.
 */
#include "platform/tolm/register.h"

namespace nQVTOLM100 {

void tRegister::_read(tStatus2& status) noexcept
{
    u32 value = communicator_.readRegister(address_, status);
    if (status.isFatal()) return;
    const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
        static_cast<u8>(value >> 24)};
    copyBitRange(image(), 0, bytes, 0, getLength(status));
    setMarks(0, 1);
}

void tRegister::_write(tStatus2& status) noexcept
{
    // Bits above the register's length go out as 0: a 12-bit image BC 0A is sent as 0x00000ABC.
    // Four bytes limit the length to 32 bits.
    u8 bytes[4] = {};
    copyBitRange(bytes, 0, image(), 0, getLength(status));
    u32 value = u32{bytes[0]} | u32{bytes[1]} << 8 | u32{bytes[2]} << 16 | u32{bytes[3]} << 24;
    communicator_.writeRegister(address_, value, status);
    if (status.isNotFatal()) setMarks(0, 1);
}

tEEPROM::tStorage::tStorage(u32 bytes, const tAddress& address, iCommunicator& communicator, tStatus2& status) noexcept
    : tCastChain(bytes, kReadWrite, kVolatile, status, tUnits::kBytes), address_(address), communicator_(communicator)
{
    if (status.isFatal()) return;
    if (!changed_.reserve(bytes)) {
        status.setCode(kStatusStorageOutOfMemory, "qvtolmk", __FILE__, __LINE__);
        return;
    }
    for (u32 i = 0; i < bytes; ++i) changed_.pushBack(0);
}

void tEEPROM::tStorage::_changed(u32 offset, u32 count) noexcept
{
    // The sum is taken in 64 bits so that it cannot wrap.
    for (u64 i = offset; i < u64{offset} + count && i < changed_.size(); ++i) changed_[i] = 1;
}

void tEEPROM::tStorage::_read(tStatus2& status) noexcept
{
    communicator_.readEEPROM(address_, 0, static_cast<u32>(imageBytes()), image(), status);
    if (status.isFatal()) return;
    for (u8& flag : changed_) flag = 0;
    setMarks(0, 1);
}

void tEEPROM::tStorage::_readFor(u32 position, u32 width, tStatus2& status) noexcept
{
    communicator_.readEEPROM(address_, position, width, image() + position, status);
    for (u32 i = position; i < position + width && i < changed_.size(); ++i) changed_[i] = 0;
}

void tEEPROM::tStorage::_write(tStatus2& status) noexcept
{
    // A flag drops only once its own byte is sent. With bytes 3, 4 and 9 changed and a failure at
    // 4, bytes 4 and 9 stay flagged and the marks stay unchanged, so a later write resumes at 4.
    for (u32 i = 0; i < changed_.size() && status.isNotFatal(); ++i) {
        if (changed_[i] == 0) continue;
        communicator_.writeEEPROM(address_, i, 1, image() + i, status);
        if (status.isNotFatal()) changed_[i] = 0;
    }
    if (status.isNotFatal()) setMarks(0, 1);
}

}  // namespace nQVTOLM100
