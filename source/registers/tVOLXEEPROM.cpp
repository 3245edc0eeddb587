#include "registers/tVOLXEEPROM.h"

namespace nQVKOR100 {

void tVOLXEEPROM::blockRead(u32 offset, u32 count, u8* buffer, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (buffer == nullptr) return setError(status, kStatusInvalidArgument);
    nQVTOLM100::iHWStorage* storage = eeprom_.getStorage();
    if (!withinEEPROM(offset, count, storage->getLength(status), status)) return;
    eeprom_.invalidate(status);
    for (u32 i = 0; i < count && status.isNotFatal(); ++i)
        buffer[i] = static_cast<u8>(storage->get32(offset + i, 1, status));
}

void tVOLXEEPROM::blockWrite(u32 offset, u32 count, const u8* data, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (data == nullptr && count != 0) return setError(status, kStatusInvalidArgument);
    nQVTOLM100::iHWStorage* storage = eeprom_.getStorage();
    if (!withinEEPROM(offset, count, storage->getLength(status), status)) return;
    for (u32 i = 0; i < count; ++i) storage->set32(offset + i, 1, data[i], status);
    storage->flush(status);
    storage->flushBus(status);
    verifyWritten(*this, offset, count, data, status);
}

}  // namespace nQVKOR100
