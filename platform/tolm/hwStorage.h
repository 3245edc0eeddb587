// The storage model of the chassis communication library: a storage keeps an image of a register
// (or of a memory) and moves it to and from the hardware. Callers change and read the image
// (set32, get32) and move it (write, read, flush); a derived storage reaches the hardware only in
// its _read, _write and _flushBus.
//
// Rules of the image: it starts at 0. A set masks the value to its width, never reads the hardware
// and always marks the storage modified; flush writes only when modified, write always. get32 reads
// the hardware exactly when the storage is volatile and readable, and gives 0 on an error;
// get8Array never reads. A register counts in bits; a memory counts in bytes, whose multi-byte
// values are least significant first. Every operation does nothing when the status holds an error.
// The storage's lock is recursive; the public operations hold it.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tCastable.h"
#include "platform/vek/memory.h"
#include "platform/vek/sync.h"
#include "platform/vek/tVector.h"

namespace nQVTOLM100 {

using nQVTESK100::tStatus2;

// Codes of the chassis library.
inline constexpr i32 kStatusOutsideStorage = -50003;  // a position or width beyond the storage
inline constexpr i32 kStatusNoCommunicator = -50004;
inline constexpr i32 kStatusStorageOutOfMemory = -50352;

class iHWStorage : public nQVULM100::tCastableClass<iHWStorage, nQVULM100::iCastable>, public nQVVEK100::tKernelObject {
public:
    enum tAccess : u32 {
        kWriteOnly = 2,
        kReadOnly = 4,
        kReadWrite = 6,
    };
    enum tVolatile : u32 {
        kNotVolatile = 1,
        kVolatile = 2,
    };
    enum class tUnits : u32 { kBits, kBytes };

    virtual ~iHWStorage() = default;

    virtual u32 get32(u32 position, u32 width, tStatus2& status) noexcept = 0;
    virtual void set32(u32 position, u32 width, u32 value, tStatus2& status) noexcept = 0;
    // `count` units from `offset`, packed from bit 0 of the first byte of the buffer.
    virtual void get8Array(u32 offset, u32 count, u8* destination, tStatus2& status) noexcept = 0;
    virtual void set8Array(u32 offset, u32 count, const u8* source, tStatus2& status) noexcept = 0;
    // Writes when modified; 1 when it wrote.
    virtual u32 flush(tStatus2& status) noexcept = 0;
    virtual void read(tStatus2& status) noexcept = 0;
    virtual void write(tStatus2& status) noexcept = 0;
    // Drains what the way to the hardware still holds.
    virtual void flushBus(tStatus2& status) noexcept = 0;
    virtual u32 isVolatile(tStatus2& status) noexcept = 0;
    virtual tAccess getAccess(tStatus2& status) noexcept = 0;
    virtual u32 getLength(tStatus2& status) noexcept = 0;
    virtual tUnits getUnits(tStatus2& status) noexcept = 0;
    // A mark that the library keeps for the storage's user; it changes nothing here.
    virtual void setParkFlag(u32 flag, tStatus2& status) noexcept = 0;
    virtual u32 getParkFlag(tStatus2& status) noexcept = 0;
};

class tHWStorage : public nQVULM100::tCastableClass<tHWStorage, iHWStorage> {
public:
    // -50352 when the image or the lock cannot be made.
    tHWStorage(
        u32 length, tAccess access, tVolatile volatility, tStatus2& status, tUnits units = tUnits::kBits) noexcept;
    ~tHWStorage() override;
    tHWStorage(const tHWStorage&) = delete;
    tHWStorage& operator=(const tHWStorage&) = delete;

    u32 get32(u32 position, u32 width, tStatus2& status) noexcept override;
    void set32(u32 position, u32 width, u32 value, tStatus2& status) noexcept override;
    void get8Array(u32 offset, u32 count, u8* destination, tStatus2& status) noexcept override;
    void set8Array(u32 offset, u32 count, const u8* source, tStatus2& status) noexcept override;
    u32 flush(tStatus2& status) noexcept override;
    void read(tStatus2& status) noexcept override;
    void write(tStatus2& status) noexcept override;
    void flushBus(tStatus2& status) noexcept override;
    u32 isVolatile(tStatus2& status) noexcept override;
    tAccess getAccess(tStatus2& status) noexcept override;
    u32 getLength(tStatus2& status) noexcept override;
    tUnits getUnits(tStatus2& status) noexcept override;
    void setParkFlag(u32 flag, tStatus2& status) noexcept override;
    u32 getParkFlag(tStatus2& status) noexcept override;

    u32 isModified() const noexcept { return modified_; }
    u32 isValid() const noexcept { return valid_; }

protected:
    // Fills the image from the hardware.
    virtual void _read(tStatus2& status) noexcept = 0;
    // The read of a get32 of a volatile storage: the whole image unless the storage can read a part.
    virtual void _readFor(u32 /*position*/, u32 /*width*/, tStatus2& status) noexcept { _read(status); }
    // Sends the image to the hardware.
    virtual void _write(tStatus2& status) noexcept = 0;
    virtual void _flushBus(tStatus2& status) noexcept = 0;
    // The image operations behind get8Array and set8Array, without the lock.
    virtual void _get8Array(u32 offset, u32 count, u8* destination, tStatus2& status) noexcept;
    virtual void _set8Array(u32 offset, u32 count, const u8* source, tStatus2& status) noexcept;
    // Told of every change of the image: `count` units from `offset`.
    virtual void _changed(u32 /*offset*/, u32 /*count*/) noexcept { }

    void setMarks(u32 modified, u32 valid) noexcept
    {
        modified_ = modified;
        valid_ = valid;
    }
    // The image, (length + 7) / 8 bytes for a register, length bytes for a memory.
    u8* image() noexcept { return image_.data(); }
    u64 imageBytes() const noexcept { return image_.size(); }
    // The lock that the public operations hold; null when it could not be made.
    nQVVEK100::iSync* storageLock() noexcept { return lock_; }

private:
    bool fits(u32 offset, u32 count, tStatus2& status) noexcept;
    u32 bitsPerUnit() const noexcept { return units_ == tUnits::kBits ? 1 : 8; }

    u32 length_;
    tAccess access_;
    tVolatile volatility_;
    tUnits units_;
    nQVVEK100::tVector<u8> image_;
    nQVVEK100::iSync* lock_ = nullptr;
    u32 modified_ = 0;
    u32 valid_ = 0;
    u32 parkFlag_ = 0;
};

// Copies `count` bits from bit `from` of `source` to bit `to` of `destination`, leaving the other
// bits of the destination alone.
void copyBitRange(u8* destination, u64 to, const u8* source, u64 from, u64 count) noexcept;

}  // namespace nQVTOLM100
