// The register-map core that every generated map is: the shadows and dirty flags of one block of
// registers behind one bus window, the operations of each register, and the map-level operations
// that name a register or a field by field id. A map kind is a layout (registerLayout.h) and its
// named accessors; tRegisterMap<N> adds the storage. The map owns its window, not its bus.
//
// A shadow holds the last value read from or destined for the hardware; a dirty flag says that it
// was not written yet. A status that already holds an error makes every operation a no-op giving
// 0xFFFFFFFF where a value is due, except that refresh then leaves all ones in the shadow and the
// atomic refresh and flush still run on the bus, where their work respects the status.
//
// The maps hold no lock: callers keep their calls apart. Only the atomic forms run with the bus held.
#pragma once

#include "lib/registers/registerLayout.h"
#include "platform/vek/bus.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVVEK100::iBus;

inline constexpr u32 kAllOnes = 0xFFFFFFFF;

class tRegisterMapCore;

// One register of a map, named by its index. A small value; valid while its map lives.
class tRegister {
public:
    tRegister() noexcept = default;
    tRegister(tRegisterMapCore& map, u32 index) noexcept : map_(&map), index_(index) { }

    bool isNull() const noexcept { return map_ == nullptr; }
    u32 index() const noexcept { return index_; }
    u32 offset() const noexcept;
    u32 shadow() const noexcept;

    // Writes the shadow when forced or dirty, then drops the strobe bits from it.
    void flush(tStatus2& status, u32 force) noexcept;
    void flushAtomic(tStatus2& status, u32 force) noexcept;
    void refresh(tStatus2& status) noexcept;
    void refreshAtomic(tStatus2& status) noexcept;
    // Field code 0 is the whole register; a value wider than its field is refused.
    void set(u32 fieldCode, u32 value, tStatus2& status) noexcept;
    void write(u32 fieldCode, u32 value, tStatus2& status, u32 force) noexcept;
    void writeAtomic(u32 fieldCode, u32 value, tStatus2& status, u32 force) noexcept
    {
        write(fieldCode, value, status, force);
    }
    u32 get(u32 fieldCode, tStatus2& status) const noexcept;
    // A write-only register answers from its shadow.
    u32 read(u32 fieldCode, tStatus2& status) noexcept;
    u32 readAtomic(u32 fieldCode, tStatus2& status) noexcept;
    u32 isWritable(tStatus2& status) const noexcept;
    u32 isReadable(tStatus2& status) const noexcept;

    // The named accessors of the generated maps, on bits given by position. They mask a value to
    // the field where set and write refuse a wide one. A read under an error leaves all ones in
    // the shadow and gives the field's all-ones value.
    u32 readBits(u32 low, u32 width, tStatus2& status) noexcept;
    void setBits(u32 low, u32 width, u32 value, tStatus2& status) noexcept;
    void writeBits(u32 low, u32 width, u32 value, tStatus2& status, u32 force) noexcept;
    // Refreshes and gives the whole shadow.
    u32 refreshAndGet(tStatus2& status) noexcept;
    void markDirty(tStatus2& status) noexcept;
    // The hardware value, leaving the shadow alone; 0 under an error.
    u32 fetch(tStatus2& status) noexcept;

private:
    friend class tRegisterMapCore;
    const tRegisterKind& kind() const noexcept;
    bool refused(bool allowed, i32 code, tStatus2& status) const noexcept;
    void writeOut(tStatus2& status) noexcept;
    bool replace(u32 next) noexcept;

    tRegisterMapCore* map_ = nullptr;
    u32 index_ = 0;
};

class tRegisterMapCore : public nQVVEK100::tKernelObject {
public:
    // Inline, so that the class has no key function and a map kind may also be defined outside the
    // driver (a build with RTTI then finds the type information it needs).
    virtual ~tRegisterMapCore() { releaseWindow(); }
    tRegisterMapCore(const tRegisterMapCore&) = delete;
    tRegisterMapCore& operator=(const tRegisterMapCore&) = delete;

    const tMapLayout& layout() const noexcept { return layout_; }
    u32 registerCount() const noexcept { return layout_.count; }
    // False when construction found no bus or no window: such a map refuses all bus work.
    bool isAttached() const noexcept { return attached_; }
    tRegister at(u32 index) noexcept { return tRegister(*this, index); }

    u32 isDirty(u32 fieldId, tStatus2& status) noexcept;
    void flushRegister(u32 fieldId, tStatus2& status, u32 force) noexcept;
    // Writes every dirty register (with force: every writable one) in index order, then makes the
    // bus's post-flush call.
    void flushAll(tStatus2& status, u32 force) noexcept;
    void set(u32 fieldId, u32 value, tStatus2& status) noexcept;
    void write(u32 fieldId, u32 value, tStatus2& status, u32 force) noexcept;
    u32 get(u32 fieldId, tStatus2& status) noexcept;
    u32 read(u32 fieldId, tStatus2& status) noexcept;
    // Marks every writable register dirty, so that the next flushAll writes each once.
    void markWritableDirty(tStatus2& status) noexcept;

    // An address code: bits 0-23 the register's offset, bit 24 clear, bit 30 set exactly for a
    // register that is not writable, bit 31 set for the whole register (bits 25-28 clear, bit 29
    // either), or else bits 25-29 the field's lowest bit in reversed order (bit 0 of it in bit 29).
    // Gives the field id; an unknown code sets -50003 when the status holds no error and gives
    // 0xFFFFFFFF. A valid code is decoded whatever the status holds.
    u32 decodeAddress(u32 addressCode, tStatus2& status) const noexcept;

protected:
    tRegisterMapCore(const tMapLayout& layout, u32* shadows, u8* dirty) noexcept
        : layout_(layout), shadows_(shadows), dirty_(dirty)
    {
    }
    // Opens the window and puts every register in its starting state: default shadows, every
    // writable register dirty, so that the first flushAll writes them all.
    void attach(iBus* bus, u32 windowOffset, tStatus2& status) noexcept;

private:
    friend class tRegister;
    void fail(tStatus2& status, i32 code, u32 line = __builtin_LINE()) const noexcept
    {
        setError(status, code, layout_.name, line);
    }
    void releaseWindow() noexcept;
    bool reachable(tStatus2& status) const noexcept;
    bool find(u32 fieldId, tRegister& out, tStatus2& status) noexcept;
    u32 busRead(u32 index) const noexcept;
    void busWrite(u32 index) noexcept;
    void runAtomically(nQVVEK100::iAtomicOperation& operation, tStatus2& status) noexcept;

    const tMapLayout& layout_;
    u32* shadows_;
    u8* dirty_;
    iBus* bus_ = nullptr;
    u32 window_ = 0;
    bool ownsWindow_ = false;
    bool attached_ = false;
};

// A map kind's storage: every register's shadow and dirty flag in one allocation with the map.
template <u32 kCount> class tRegisterMap : public tRegisterMapCore {
protected:
    tRegisterMap(const tMapLayout& layout, iBus* bus, u32 windowOffset, tStatus2& status) noexcept
        : tRegisterMapCore(layout, shadows_, dirty_)
    {
        attach(bus, windowOffset, status);
    }

private:
    u32 shadows_[kCount] = {};
    u8 dirty_[kCount] = {};
};

}  // namespace nQVKOR100
