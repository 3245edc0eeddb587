// The chassis library's storages behind a communicator: tRegister, one register of a module, and
// tEEPROM, a module's EEPROM with a byte storage that caches its contents.
#pragma once

#include "platform/tolm/communicator.h"
#include "platform/tolm/hwStorage.h"

namespace nQVTOLM100 {

class tRegister final : public nQVULM100::tCastableClass<tRegister, tHWStorage> {
public:
    tRegister(u32 width, tAccess access, tVolatile volatility, const tAddress& address, iCommunicator& communicator,
        tStatus2& status) noexcept
        : tCastChain(width, access, volatility, status), address_(address), communicator_(communicator)
    {
    }

protected:
    void _read(tStatus2& status) noexcept override;
    void _write(tStatus2& status) noexcept override;
    void _flushBus(tStatus2& status) noexcept override { communicator_.flushBus(status); }

private:
    tAddress address_;
    iCommunicator& communicator_;
};

// A module EEPROM. Its storage counts bytes and is volatile: a get32 reads its bytes from the module,
// a read the whole image; a write sends only the bytes changed since they were last read or
// written, so that bytes the storage never read stay as the module holds them.
class tEEPROM : public nQVVEK100::tKernelObject {
public:
    // Bytes of an EEPROM of chassis type 1; the other types hold 256.
    static constexpr u32 kType1Bytes = 2048;
    static constexpr u32 kOtherBytes = 256;

    tEEPROM(u32 type, u32 /*options*/, const tAddress& address, iCommunicator& communicator, tStatus2& status) noexcept
        : storage_(type == 1 ? kType1Bytes : kOtherBytes, address, communicator, status)
    {
    }

    iHWStorage* getStorage() noexcept { return &storage_; }
    // What the storage holds of the module is no longer taken for valid.
    void invalidate(tStatus2& status) noexcept { storage_.invalidate(status); }

private:
    class tStorage final : public nQVULM100::tCastableClass<tStorage, tHWStorage> {
    public:
        tStorage(u32 bytes, const tAddress& address, iCommunicator& communicator, tStatus2& status) noexcept;
        void invalidate(tStatus2& status) noexcept
        {
            if (status.isNotFatal()) setMarks(isModified(), 0);
        }

    protected:
        void _read(tStatus2& status) noexcept override;
        void _readFor(u32 position, u32 width, tStatus2& status) noexcept override;
        void _write(tStatus2& status) noexcept override;
        void _flushBus(tStatus2& status) noexcept override { communicator_.flushBus(status); }
        void _changed(u32 offset, u32 count) noexcept override;

    private:
        tAddress address_;
        iCommunicator& communicator_;
        nQVVEK100::tVector<u8> changed_;  // one flag a byte
    };

    tStorage storage_;
};

}  // namespace nQVTOLM100
