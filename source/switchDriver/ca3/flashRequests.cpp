// The requests of the CA3 driver on its flash chip: the firmware image (control 1033), the dump of
// the whole chip (1034) and the insertion loss (1045). Each runs under the driver's flash lock.
//
// The chip's layout: 0x0000 to 0x0FFF is protected; 0x1000 holds a 32-bit mark that is 0xFFFFFFFF
// while an image is written or after a failed write, and 0 after a verified one; the image area
// runs from 0x2000 to the end of the sector at 0x29000; the insertion-loss block lies at 0x40000.
#include "lib/utils/blockItems.h"
#include "switchDriver/ca3/tCA3Driver.h"

#include <algorithm>

namespace nQVKOR100 {
namespace {

constexpr u32 kSector = tSST39xx040FlashEEPROM::kSectorSize;
constexpr u32 kMarkAddress = 0x1000;
constexpr u32 kMarkLength = 4;
constexpr u32 kMarkWriting = 0xFFFFFFFF;
constexpr u32 kMarkValid = 0;
constexpr u32 kImageAddress = 0x2000;
constexpr u32 kImageEnd = 0x2A000;
// Only the image area is erased: a longer image would be programmed over what lies beyond it.
constexpr u32 kImageAreaSize = kImageEnd - kImageAddress;
constexpr u32 kChipSize = tSST39xx040FlashEEPROM::kSize;

// A byte buffer from the kernel allocator; an allocation that fails is -50352.
bool allocate(nQVVEK100::tVector<u8>& buffer, u32 size, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (buffer.resize(size, 0)) return true;
    setOutOfMemory(status);
    return false;
}

void putMark(u8* sector, u32 mark) noexcept
{
    for (u32 i = 0; i < kMarkLength; ++i) sector[i] = static_cast<u8>(mark >> (8 * i));
}

}  // namespace

bool tCA3Driver::acceptsFlashRequest(bool blocksGiven, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (simulated != 0) {
        raiseStatus200193(driverGUID, status);
        return false;
    }
    if (flash_ == nullptr) {
        setError(status, kStatusNoCommand);
        return false;
    }
    if (!blocksGiven) {
        setError(status, kStatusFlashNullBuffer);
        return false;
    }
    return true;
}

// The sector at the mark is read, erased and programmed back with the mark in its first bytes; the
// rest of the sector is programmed only as it was (`length` bytes are programmed).
void tCA3Driver::setImageMark(u8* sector, u32 mark, u32 length, tStatus2& status) noexcept
{
    putMark(sector, mark);
    flash_->eraseSector(kMarkAddress, status);
    flash_->program(kMarkAddress, length, sector, status);
}

void tCA3Driver::programImage(const u8* image, u32 size, u8* readBack, u8* sector, tStatus2& status) noexcept
{
    flash_->read(kMarkAddress, kSector, sector, status);
    setImageMark(sector, kMarkWriting, kSector, status);
    for (u32 address = kImageAddress; address < kImageEnd; address += kSector) flash_->eraseSector(address, status);
    if (size == 0 || status.isFatal()) return;
    flash_->program(kImageAddress, size, image, status);
    flash_->read(kImageAddress, size, readBack, status);
    if (status.isNotFatal() && !std::equal(image, image + size, readBack)) setError(status, kStatusFlashVerify);
}

void tCA3Driver::writeFlashImage(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!acceptsFlashRequest(in != nullptr, status)) return;
    nQVVEK100::tSyncGuard guard(flashLock_, status);
    u32 size = readU32(*in, status);
    if (status.isNotFatal() && size > kImageAreaSize) return setError(status, kStatusImageTooLarge);
    nQVVEK100::tVector<u8> image, readBack, sector;
    if (!allocate(image, size, status) || !allocate(readBack, size, status) || !allocate(sector, kSector, status))
        return;
    // The whole image is read before the chip is touched: a request cut short leaves the old image.
    if (size != 0) readBytes(*in, image.data(), size, status);
    programImage(image.data(), size, readBack.data(), sector.data(), status);
    if (status.isNotFatal()) setImageMark(sector.data(), kMarkValid, kMarkLength, status);
}

void tCA3Driver::dumpFlash(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!acceptsFlashRequest(in != nullptr && out != nullptr, status)) return;
    nQVVEK100::tSyncGuard guard(flashLock_, status);
    u32 capacity = readU32(*in, status);
    if (status.isFatal()) return;
    if (capacity < kChipSize) {
        writeU32(*out, kChipSize, status);
        if (status.isNotFatal()) setError(status, kStatusCallerBufferShort);
        return;
    }
    nQVVEK100::tVector<u8> contents;
    if (!allocate(contents, kChipSize, status)) return;
    flash_->read(0, kChipSize, contents.data(), status);
    writeBytes(*out, contents.data(), kChipSize, status);
}

void tCA3Driver::getInsertionLoss(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 simulatedNow = isSimulated(status);
    if (status.isFatal()) return;
    if (simulatedNow == 1 || !isMeasuringProduct()) return raiseStatus200193(driverGUID, status);
    if (flash_ == nullptr || in == nullptr || out == nullptr) return setError(status, kStatusInvalidArgument);
    nQVVEK100::tSyncGuard guard(flashLock_, status);
    if (status.isFatal()) return;
    // Kept also when its reading failed: every later request then fails on it.
    if (insertionLoss_ == nullptr) {
        insertionLoss_ = new tInsertionLossData(productID, *flash_, status);
        if (insertionLoss_ == nullptr) return setOutOfMemory(status);
    }
    tName path;
    readName(*in, path, status);
    u32 frequency = readU32(*in, status);
    u32 loss = insertionLoss_->getInsertionLoss(path.str(), frequency, status);
    writeU32(*out, loss, status);
    writeI32(*out, static_cast<i32>(insertionLoss_->referenceValue()), status);
}

}  // namespace nQVKOR100
