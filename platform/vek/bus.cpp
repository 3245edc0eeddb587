/*
 * Gives callers numbered windows onto either a hardware model or a sparse byte store. The base
 * class owns the window table and the lock: an access takes the lock, turns handle and offset into
 * a device address, and calls a virtual fetch or store that the two buses fill in. DMA channels
 * share that lock, so they must be destroyed before their bus. Process-wide counters record what
 * is open and let a test make a window creation fail.
 */
#include "platform/vek/bus.h"
#include "platform/vek/busControl.h"

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace nQVVEK100 {
namespace {

constexpr i32 kStatusOutOfMemory = -50352;
constexpr i32 kStatusNoWindow = -50004;
constexpr u32 kNothingThere = 0xFFFFFFFF;

// Atomic because they span buses, and the lock of one bus does not keep out another.
std::atomic<u64> gLiveBuses{0};
std::atomic<u64> gLiveWindows{0};
std::atomic<u64> gStrayAccesses{0};
// Counts down to a failure: at 3 the next two windows are made and the third fails, which leaves 0
// and so ends the countdown.
std::atomic<u64> gWindowsUntilFailure{0};

// Windows and the lock that makes a run atomic; the two kinds differ only in what lies behind.
class tBusBase : public iBus {
public:
    tBusBase() noexcept { ++gLiveBuses; }
    ~tBusBase() override
    {
        // Windows still open when the bus goes are taken off the process-wide count here.
        gLiveWindows -= windows_.size();
        --gLiveBuses;
    }

    u32 createWindow(u32 offset, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return 0;
        if (gWindowsUntilFailure != 0 && --gWindowsUntilFailure == 0) {
            status.setBareCode(kStatusOutOfMemory);
            return 0;
        }
        std::lock_guard guard(lock_);
        // Handles start at 1, which leaves 0 to mean no window. A released number is not handed
        // out again until the counter wraps, so a stale handle does not reach a newer window.
        u32 handle = nextHandle_++;
        windows_[handle] = offset;
        ++gLiveWindows;
        return handle;
    }
    void releaseWindow(u32& window) noexcept override
    {
        std::lock_guard guard(lock_);
        // Only an erased entry lowers the count, so a second release or a handle of 0 does not
        // disturb it; the caller's handle becomes 0 either way.
        if (windows_.erase(window) != 0) --gLiveWindows;
        window = 0;
    }
    u8 read8(u32 window, u32 offset) noexcept override
    {
        std::lock_guard guard(lock_);
        u32 address = 0;
        // A failed lookup gives 0xFF here, the all-ones constant cut to the width of the access.
        return resolve(window, offset, address) ? fetch8(address) : static_cast<u8>(kNothingThere);
    }
    u16 read16(u32 window, u32 offset) noexcept override
    {
        std::lock_guard guard(lock_);
        u32 address = 0;
        return resolve(window, offset, address) ? fetch16(address) : static_cast<u16>(kNothingThere);
    }
    u32 read32(u32 window, u32 offset) noexcept override
    {
        std::lock_guard guard(lock_);
        u32 address = 0;
        return resolve(window, offset, address) ? fetch32(address) : kNothingThere;
    }
    void write8(u32 window, u32 offset, u8 value) noexcept override
    {
        std::lock_guard guard(lock_);
        u32 address = 0;
        if (resolve(window, offset, address)) store8(address, value);
    }
    void write16(u32 window, u32 offset, u16 value) noexcept override
    {
        std::lock_guard guard(lock_);
        u32 address = 0;
        if (resolve(window, offset, address)) store16(address, value);
    }
    void write32(u32 window, u32 offset, u32 value) noexcept override
    {
        // Both outlive the locked block because the hook below runs after this method gives up its
        // hold on the lock; a model may stall the writer there. A write that found no window does
        // not reach the hook.
        u32 address = 0;
        bool stored = false;
        {
            std::lock_guard guard(lock_);
            stored = resolve(window, offset, address);
            if (stored) store32(address, value);
        }
        if (stored) afterStore32(address, value);
    }
    i32 getWindowStatus(u32 window) noexcept override
    {
        std::lock_guard guard(lock_);
        // The handle is only checked for being open; the code is the bus's own for its last
        // access, whatever window that used.
        return windows_.count(window) == 0 ? kStatusNoWindow : accessStatus();
    }
    u32 queryValue(u32 space, u32 region, u32 item, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return 0;
        std::lock_guard guard(lock_);
        return query(space, region, item);
    }
    iDMAChannel* createDMAChannel(u32 first, u32 second, nQVTESK100::tStatus2& status) noexcept override;
    void destroyDMAChannel(iDMAChannel*& channel) noexcept override
    {
        delete channel;
        channel = nullptr;
    }
    i32 runAtomically(iAtomicOperation& operation) noexcept override
    {
        std::lock_guard guard(lock_);
        // The lock is held from before the entering call until after the leaving call, so accesses
        // of other threads cannot fall inside the bracket.
        atomicRun(true);
        i32 result = operation.operateAtomically();
        atomicRun(false);
        return result;
    }

protected:
    virtual u8 fetch8(u32 address) noexcept = 0;
    virtual u16 fetch16(u32 address) noexcept = 0;
    virtual u32 fetch32(u32 address) noexcept = 0;
    virtual void store8(u32 address, u8 value) noexcept = 0;
    virtual void store16(u32 address, u16 value) noexcept = 0;
    virtual void store32(u32 address, u32 value) noexcept = 0;
    virtual void atomicRun(bool) noexcept { }
    virtual void afterStore32(u32, u32) noexcept { }
    virtual i32 accessStatus() noexcept { return 0; }
    virtual u32 query(u32, u32, u32) noexcept { return 0; }
    virtual iDMAModel* dma() noexcept { return nullptr; }

private:
    // Callers hold the lock. A window has a start but no length, so no offset is refused: a window
    // at 0x1000100 with offset 0x20 gives 0x1000120. A miss leaves the address alone and counts as
    // stray.
    bool resolve(u32 window, u32 offset, u32& address) const noexcept
    {
        auto found = windows_.find(window);
        if (found == windows_.end()) {
            ++gStrayAccesses;
            return false;
        }
        address = found->second + offset;
        return true;
    }

    std::recursive_mutex lock_;  // an atomic run's operation uses the bus itself
    std::map<u32, u32> windows_;
    u32 nextHandle_ = 1;
};

// A channel whose every call reaches the engine under the bus's lock.
class tChannel final : public iDMAChannel {
public:
    tChannel(iDMAModel& engine, std::recursive_mutex& lock) noexcept : engine_(engine), lock_(lock) { }
    ~tChannel() override
    {
        std::lock_guard guard(lock_);
        engine_.close();
    }
    void setAttribute(u32 attribute, u32 value, nQVTESK100::tStatus2& status) noexcept override
    {
        // With a fatal status the call does not reach the engine, which holds for the calls below
        // too; queries then give 0.
        if (status.isNotFatal()) run([&] { engine_.setting(false, attribute, value); });
    }
    void setPairedAttribute(u32 attribute, u32 value, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isNotFatal()) run([&] { engine_.setting(true, attribute, value); });
    }
    void set(u32 attribute, const tMemBlockReferenceBase& block, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isNotFatal()) run([&] { engine_.buffer(attribute, block.data(), block.size()); });
    }
    void control(u32 operation, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isNotFatal()) run([&] { engine_.control(operation); });
    }
    u64 query64(u32 item, nQVTESK100::tStatus2& status) noexcept override
    {
        u64 value = 0;
        if (status.isNotFatal()) run([&] { value = engine_.query64(item); });
        return value;
    }
    u32 query32(u32 item, nQVTESK100::tStatus2& status) noexcept override
    {
        u32 value = 0;
        if (status.isNotFatal()) run([&] { value = engine_.query32(item); });
        return value;
    }

private:
    // Takes the bus's own lock, so a channel call waits for an atomic run on another thread but
    // can be made from inside one.
    template <class F> void run(F&& call) noexcept
    {
        std::lock_guard guard(lock_);
        call();
    }

    iDMAModel& engine_;
    std::recursive_mutex& lock_;
};

// Defined down here because it needs the complete tChannel. The engine is opened first, and the
// channel that will close it is made after that.
iDMAChannel* tBusBase::createDMAChannel(u32 first, u32 second, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    std::lock_guard guard(lock_);
    iDMAModel* engine = dma();
    if (engine == nullptr) {
        status.setBareCode(kStatusNoDMA);
        return nullptr;
    }
    // Only negative codes are failures; a positive one goes on and is not passed to the caller.
    if (i32 code = engine->open(first, second); code < 0) {
        status.setBareCode(code);
        return nullptr;
    }
    auto* channel = new tChannel(*engine, lock_);
    if (channel == nullptr) {
        // No channel exists whose destructor would close the engine, so the open above has to be
        // undone here.
        engine->close();
        status.setBareCode(kStatusOutOfMemory);
    }
    return channel;
}

// Hands addresses and values to the model unchanged. Accesses arrive under the bus's lock, while
// postFlush does not take it.
class tModelBus final : public tBusBase {
public:
    explicit tModelBus(iHardwareModel& model) noexcept : model_(model) { }
    void postFlush(nQVTESK100::tStatus2&) noexcept override { model_.postFlush(); }

private:
    u8 fetch8(u32 address) noexcept override { return model_.read8(address); }
    u16 fetch16(u32 address) noexcept override { return model_.read16(address); }
    u32 fetch32(u32 address) noexcept override { return model_.read32(address); }
    void store8(u32 address, u8 value) noexcept override { model_.write8(address, value); }
    void store16(u32 address, u16 value) noexcept override { model_.write16(address, value); }
    void store32(u32 address, u32 value) noexcept override { model_.write32(address, value); }
    void atomicRun(bool entering) noexcept override { model_.atomicRun(entering); }
    void afterStore32(u32 address, u32 value) noexcept override { model_.afterWrite32(address, value); }
    i32 accessStatus() noexcept override { return model_.accessStatus(); }
    u32 query(u32 space, u32 region, u32 item) noexcept override { return model_.queryValue(space, region, item); }
    iDMAModel* dma() noexcept override { return model_.dmaModel(); }

    iHardwareModel& model_;
};

// Little-endian bytes that read as 0 until written.
class tMemoryBus final : public tBusBase {
public:
    void postFlush(nQVTESK100::tStatus2&) noexcept override { }

private:
    u8 fetch8(u32 address) noexcept override
    {
        // Looks up without inserting, so reading untouched addresses does not grow the map.
        auto found = bytes_.find(address);
        return found == bytes_.end() ? 0 : found->second;
    }
    u16 fetch16(u32 address) noexcept override { return static_cast<u16>(fetch(address, 2)); }
    u32 fetch32(u32 address) noexcept override { return fetch(address, 4); }
    void store8(u32 address, u8 value) noexcept override { bytes_[address] = value; }
    void store16(u32 address, u16 value) noexcept override { store(address, value, 2); }
    void store32(u32 address, u32 value) noexcept override { store(address, value, 4); }

    u32 fetch(u32 address, u32 bytes) noexcept
    {
        u32 value = 0;
        // The lowest address gives the lowest byte: 0x78, 0x56, 0x34, 0x12 read as 0x12345678.
        // With two bytes the upper half stays 0, so the cast in fetch16 loses nothing.
        for (u32 i = 0; i < bytes; ++i) value |= u32{fetch8(address + i)} << (8 * i);
        return value;
    }
    void store(u32 address, u32 value, u32 bytes) noexcept
    {
        for (u32 i = 0; i < bytes; ++i) store8(address + i, static_cast<u8>(value >> (8 * i)));
    }

    std::unordered_map<u32, u8> bytes_;
};

template <class T, class... A> iBus* openBus(nQVTESK100::tStatus2& status, A&... args) noexcept
{
    if (status.isFatal()) return nullptr;
    iBus* bus = new T(args...);
    if (bus == nullptr) status.setBareCode(kStatusOutOfMemory);
    return bus;
}

}  // namespace

iBus* openModelBus(iHardwareModel& model, nQVTESK100::tStatus2& status) noexcept
{
    return openBus<tModelBus>(status, model);
}

iBus* openMemoryBus(nQVTESK100::tStatus2& status) noexcept { return openBus<tMemoryBus>(status); }

// Windows need no release first, but channels must be gone, as they refer to the bus's lock. Null
// is accepted.
void closeBus(iBus* bus) noexcept { delete bus; }

namespace nTest {

u64 liveBuses() noexcept { return gLiveBuses; }
u64 liveWindows() noexcept { return gLiveWindows; }
u64 strayAccesses() noexcept { return gStrayAccesses; }
void failWindowCreation(u64 n) noexcept { gWindowsUntilFailure = n; }

}  // namespace nTest
}  // namespace nQVVEK100
