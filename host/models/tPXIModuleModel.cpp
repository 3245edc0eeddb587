/*
 * Routes 8-, 16- and 32-bit bus accesses to the register side, the serial EEPROM or the flash
 * chip. The public accessors split an address into region and offset and pass both, with the
 * access width, to readRegister or writeRegister. Values written to the flash-control region stay
 * in controls_ and decide whether later accesses to the register region reach the registers or the
 * flash.
 */
#include "host/models/tPXIModuleModel.h"

namespace nQVHost {
namespace {

constexpr u32 kPageMask = 0xFFF;

u32 regionOf(u32 address) { return address / nQVVEK100::kRegionSpan; }
u32 offsetOf(u32 address) { return address % nQVVEK100::kRegionSpan; }

}  // namespace

// Looks the control up with find, so asking adds no entry, and a control with no entry counts as
// off. The null check here is what lets the callers use flash_ directly.
bool tPXIModuleModel::flashMode() const
{
    auto found = controls_.find(kFlashAccessControl);
    return flash_ != nullptr && found != controls_.end() && found->second == 1;
}

// Page control 0x5000 with offset 0x555 gives chip address 0x5555; offset bits above the low
// twelve are dropped.
u32 tPXIModuleModel::flashAddress(u32 offset)
{
    return (controls_[kFlashPageControl] & ~kPageMask) | (offset & kPageMask);
}

u32 tPXIModuleModel::readRegister(u32 region, u32 offset, u32 bits)
{
    // 32 bits are a case of their own because shifting a u32 by 32 is undefined; 8 bits give 0xFF.
    if (readsAllOnes) return bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    if (region == kSerialRegion) return eeprom_ != nullptr && offset == serialRegister_ * 4 ? eeprom_->read() : 0;
    if (region == kFlashControlRegion) return offset == kSignatureOffset ? signature : controls_[offset];
    if (region != kRegisterRegion) return 0;
    if (flashMode()) return flash_->read(flashAddress(offset));
    // With 32-bit registers, offset 0x10 selects register 4; with 16-bit registers the offset
    // itself is passed on.
    return registers_.read(bits_ == 32 ? offset / 4 : offset);
}

void tPXIModuleModel::writeRegister(u32 region, u32 offset, u32 value, u32 bits)
{
    if (readsAllOnes) return;
    if (region == kSerialRegion) {
        if (eeprom_ != nullptr && offset == serialRegister_ * 4) eeprom_->write(value);
        return;
    }
    if (region == kFlashControlRegion) {
        controls_[offset] = value;
        controlWrites_.emplace_back(offset, value);
        return;
    }
    if (region != kRegisterRegion) return;
    if (flashMode()) return flash_->write(flashAddress(offset), static_cast<u8>(value));
    u32 mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    registers_.write(bits_ == 32 ? offset / 4 : offset, value & mask);
}

u8 tPXIModuleModel::read8(u32 address) noexcept
{
    return static_cast<u8>(readRegister(regionOf(address), offsetOf(address), 8));
}
u16 tPXIModuleModel::read16(u32 address) noexcept
{
    return static_cast<u16>(readRegister(regionOf(address), offsetOf(address), 16));
}
u32 tPXIModuleModel::read32(u32 address) noexcept { return readRegister(regionOf(address), offsetOf(address), 32); }
void tPXIModuleModel::write8(u32 address, u8 value) noexcept
{
    writeRegister(regionOf(address), offsetOf(address), value, 8);
}
void tPXIModuleModel::write16(u32 address, u16 value) noexcept
{
    writeRegister(regionOf(address), offsetOf(address), value, 16);
}
void tPXIModuleModel::write32(u32 address, u32 value) noexcept
{
    writeRegister(regionOf(address), offsetOf(address), value, 32);
}

}  // namespace nQVHost
