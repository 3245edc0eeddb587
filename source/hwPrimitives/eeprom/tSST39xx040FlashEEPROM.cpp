#include "hwPrimitives/eeprom/tSST39xx040FlashEEPROM.h"

#include <iterator>

namespace nQVKOR100 {
namespace {

// The windows and the query of the control setting, as the platform numbers them.
constexpr u32 kWindowKind = 1;
constexpr u32 kControlRegion = 2;
constexpr u32 kFlashRegion = 3;
constexpr u32 kSettingQuery[3] = {0, 1, 3};

// Control registers and the values of the flash access.
enum : u32 {
    kAccessMode = 0xC4,
    kPage = 0xD4,
    kEnable = 0xF4,
    kSettingCleared = 0x74,
    kSettingSet = 0x8B,
};
constexpr u32 kPageMask = 0xFFF;

// The chip's command cycles.
constexpr u32 kUnlock1 = 0x5555;
constexpr u32 kUnlock2 = 0x2AAA;
constexpr u8 kProgramCommand = 0xA0;
constexpr u8 kEraseCommand = 0x80;
constexpr u8 kSectorErase = 0x30;
constexpr u32 kProgramWait = 50;  // microseconds
constexpr u32 kEraseWait = 25000;

}  // namespace

tSST39xx040FlashEEPROM::~tSST39xx040FlashEEPROM()
{
    if (bus_ == nullptr) return;
    bus_->releaseWindow(controlWindow_);
    bus_->releaseWindow(flashWindow_);
    device_->releaseBus(bus_);
    device_ = nullptr;
}

void tSST39xx040FlashEEPROM::initialize(nQVVEK100::iDevice* device, u32 lowestProgrammable, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (device == nullptr || device_ != nullptr) return setError(status, kStatusNoUsableDevice);
    lowestProgrammable_ = lowestProgrammable;
    device_ = device;
    bus_ = device->acquireBus(status);
    if (bus_ == nullptr) return;
    controlWindow_ = bus_->createWindow(kWindowKind, kControlRegion, 0, status);
    flashWindow_ = bus_->createWindow(kWindowKind, kFlashRegion, 0, status);
    controlSetting_ = bus_->queryValue(kSettingQuery[0], kSettingQuery[1], kSettingQuery[2], status);
}

bool tSST39xx040FlashEEPROM::accessible(
    u32 address, u64 count, const void* buffer, bool writing, tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (buffer == nullptr) {
        setError(status, kStatusFlashNullBuffer);
        return false;
    }
    if (address >= kSize || address + count > kSize || (writing && address < lowestProgrammable_)) {
        setError(status, kStatusFlashRange);
        return false;
    }
    if (bus_ == nullptr || controlWindow_ == 0 || flashWindow_ == 0) {
        setError(status, kStatusInvalidArgument);
        return false;
    }
    return true;
}

template <class F> void tSST39xx040FlashEEPROM::withFlashAccess(tStatus2& status, F&& work) noexcept
{
    for (u32 i = 0; i < std::size(kControls); ++i) saved_[i] = bus_->read32(controlWindow_, kControls[i]);
    bus_->write32(controlWindow_, 0xB0, 0);
    bus_->write32(controlWindow_, 0xC0, 0);
    bus_->write32(controlWindow_, kEnable, 1);
    bus_->write32(controlWindow_, kAccessMode, (controlSetting_ & ~u32{kSettingCleared}) | kSettingSet);
    work();
    // Restored also after a failed operation.
    runAlways(status, [&](tStatus2&) {
        for (u32 i = 0; i < std::size(kControls); ++i) bus_->write32(controlWindow_, kControls[i], saved_[i]);
    });
}

void tSST39xx040FlashEEPROM::selectPage(u32 address) noexcept
{
    bus_->write32(controlWindow_, kPage, address & ~kPageMask);
}

u8 tSST39xx040FlashEEPROM::readByte(u32 address) noexcept
{
    if (bus_ == nullptr) return 0xFF;
    selectPage(address);
    return bus_->read8(flashWindow_, address & kPageMask);
}

void tSST39xx040FlashEEPROM::writeByte(u32 address, u8 value) noexcept
{
    if (bus_ == nullptr) return;
    selectPage(address);
    bus_->write8(flashWindow_, address & kPageMask, value);
}

void tSST39xx040FlashEEPROM::programByte(u32 address, u8 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    writeByte(kUnlock1, 0xAA);
    writeByte(kUnlock2, 0x55);
    writeByte(kUnlock1, kProgramCommand);
    writeByte(address, value);
    wait_.waitFor(kProgramWait, status);
}

void tSST39xx040FlashEEPROM::read(u32 address, u32 count, u8* buffer, tStatus2& status) noexcept
{
    if (!accessible(address, count, buffer, false, status)) return;
    withFlashAccess(status, [&] {
        for (u32 i = 0; i < count; ++i) buffer[i] = readByte(address + i);
    });
}

void tSST39xx040FlashEEPROM::program(u32 address, u32 count, const u8* data, tStatus2& status) noexcept
{
    if (!accessible(address, count, data, true, status)) return;
    withFlashAccess(status, [&] {
        for (u32 i = 0; i < count && status.isNotFatal(); ++i) programByte(address + i, data[i], status);
    });
}

void tSST39xx040FlashEEPROM::eraseSector(u32 address, tStatus2& status) noexcept
{
    u8 unused = 0;
    if (!accessible(address, 0, &unused, true, status)) return;
    withFlashAccess(status, [&] {
        writeByte(kUnlock1, 0xAA);
        writeByte(kUnlock2, 0x55);
        writeByte(kUnlock1, kEraseCommand);
        writeByte(kUnlock1, 0xAA);
        writeByte(kUnlock2, 0x55);
        writeByte(address, kSectorErase);
        wait_.waitFor(kEraseWait, status);
    });
}

}  // namespace nQVKOR100
