/*
 * Bus accesses enter at read32 and write32, which hand firmware addresses on, count and log the
 * rest, apply a dead board's fault and then call load or store. Both look the address up in a rule
 * table first; words_ holds the stored bits, and load mixes live state into some of them. After
 * storing, store passes the raw value to the flash, thread, slot or expansion-bus logic, because
 * the strobes in it are never kept. Thread words act on relays only through the routing that the
 * slot registers set up earlier.
 */
#include "host/carrier/tCarrierModel.h"

#include "platform/vek/time.h"
#include "platform/vek/timeControl.h"

namespace nQVHost {
namespace {

constexpr u32 kAll = 0xFFFFFFFF;
constexpr u32 kCounter = 0x20;
constexpr u32 kFlashModeRegister = 0x7C;
constexpr u32 kFlashAddress = 0x80;
constexpr u32 kFlashCommand = 0x84;
constexpr u32 kFlashStatus = 0x88;

// Flash controller bits.
constexpr u32 kModeBits = 0x3;
constexpr u32 kApplyMode = 1u << 2;
constexpr u32 kAddressBits = 0xFFFFFF;
constexpr u32 kDeviceShift = 24;
constexpr u32 kDeviceBits = 0xF;
constexpr u32 kCommandBits = 0xF;
constexpr u32 kDataShift = 16;
constexpr u32 kDoneBit = 1u << 1;

constexpr u32 kTickNs = 100;  // one count of the counter
// A board that reads all ones no longer answers: each access ends with the bus's completion timeout.
constexpr u64 kDeadAccessNs = 1'000'000;

// Threads.
constexpr u32 kThreadBase = 0x1000;
constexpr u32 kThreadStride = 0x80;
constexpr u32 kThreadControl = 0x00;
constexpr u32 kThreadPort = 0x10;
constexpr u32 kThreadLevels = 0x14;
constexpr u32 kRunStrobe = 1u << 16;
constexpr u32 kHaltStrobe = 1u << 17;
constexpr u32 kRunningBit = 1u << 20;
constexpr u32 kThreadBusy = 1u << 21;

// Words, from the thread's side.
constexpr u32 kKindBits = 0x7u << 26;
constexpr u32 kRelayKind = 1u << 26;

// Slots.
constexpr u32 kSlotStride = 0x4000;
constexpr u32 kPlainRamStart = 0x2000;  // in a slot's block: its RAM lies 0x1000 up, the plain words 0x1000 above that
constexpr u32 kPlainRamEnd = 0x3000;
constexpr u32 kRouteStrobe = 1u << 5;
constexpr u32 kEnableStrobe = 1u << 11;
constexpr u32 kDisableStrobe = 1u << 12;
constexpr u32 kSlotBusy = 1u << 15;
constexpr u32 kBoardControl = 0x40;
constexpr u32 kBoardBusy = 3u << 9;  // the relay-count logic and the board's ready
constexpr u32 kHostWritesRam = 1;
constexpr u32 kRoutedToThread = 4;

// The expansion bus.
constexpr u32 kPublishedId = 0x10;
constexpr u32 kRequest = 0x180;
constexpr u32 kLinks = 0x184;
constexpr u32 kAnswer = 0x6C;
constexpr u32 kAskBit = 1u << 31;
constexpr u32 kAnswerWaiting = 1u << 31;

bool isThreadRegister(u32 address) { return address >= kThreadBase && address < kThreadBase + 6 * kThreadStride; }

// The cast keeps the low 32 bits, so the count wraps after about 429 seconds, as a 32-bit counter
// does.
u32 ticksNow() { return static_cast<u32>(nQVVEK100::currentTime(nQVVEK100::tTimeUnit::kNanoseconds) / kTickNs); }

}  // namespace

tCarrierModel::tCarrierModel()
{
    // Status bits leave the writable mask, so a write can't change them. Strobes stay in it and
    // are masked out in store, which keeps setStatus from treating them as hardware-driven.
    auto rw = [](u32 strobes = 0, u32 status = 0) { return tRule{kAll & ~status, strobes, true}; };
    const tRule ro{0, 0, true};
    const tRule wo{kAll, 0, false};
    // Base registers.
    for (u32 address : {0x00u, 0x04u, 0x08u, 0x14u, 0x30u, 0x44u, 0x68u, 0x6Cu, 0x78u, 0x184u, kCounter, kFlashStatus})
        rules_[address] = ro;
    for (u32 address : {0x10u, 0x190u, kFlashCommand}) rules_[address] = wo;
    rules_[0x0C] = rw();
    // Bits 0-4 pulse; bits 9 and 10 are the relay-count busy and ready status, 11-13 its failure kind.
    rules_[0x40] = rw(0x1F, 0x3E00);
    rules_[0x60] = {kAll, 0x3F, false};
    rules_[0x64] = {kAll, 0x3F, false};
    rules_[0x180] = {kAll, 0x80000000, false};
    rules_[kFlashModeRegister] = rw(0x80000004);
    rules_[kFlashAddress] = {0x0FFFFFFF, 0, true};
    for (u32 thread = 0; thread < 6; ++thread) {
        u32 base = 0x1000 + 0x80 * thread;
        rules_[base + 0x00] = rw(0x000F0000, 0x00700000);  // strobes 16-19; running, busy, status flag
        rules_[base + 0x04] = ro;
        rules_[base + 0x10] = rw();
        rules_[base + 0x14] = ro;
        // Set here because storeThread refreshes the levels only after a write to one of the
        // thread's registers.
        words_[base + 0x14] = 512u << 16;  // an empty FIFO: 512 free entries
    }
    for (u32 slot = 0; slot < kSlots; ++slot) {
        u32 base = 0x4000 * (slot + 1);
        rules_[base + 0x000] = rw(0x1820, 0xC000);  // strobes 5, 11, 12; flag 14 and busy 15
        for (u32 offset : {0x100u, 0x004u, 0x008u, 0x00Cu, 0x01Cu, 0x020u, 0x024u}) rules_[base + offset] = wo;
        for (u32 offset : {0x010u, 0x014u, 0x018u}) rules_[base + offset] = rw();
        // For the first slot the rules cover 0x5000 to 0x57FC and the plain words 0x6000 to
        // 0x6FFC, which makes 1024 plain words. The gap between them has no rule, so an access
        // there counts as a stray.
        u32 ram = 0x5000 + 0x4000 * slot;
        for (u32 offset = 0; offset < 0x800; offset += 4) rules_[ram + offset] = rw();
        for (u32 offset = 0x1000; offset < 0x2000; offset += 4) rules_[ram + offset] = rw();
    }
}

const tCarrierModel::tRule* tCarrierModel::ruleAt(u32 address) const
{
    auto found = rules_.find(address);
    return found == rules_.end() ? nullptr : &found->second;
}

u32 tCarrierModel::peek(u32 address) const
{
    auto found = words_.find(address);
    return found == words_.end() ? 0 : found->second;
}

void tCarrierModel::setStatus(u32 address, u32 value)
{
    const tRule* rule = ruleAt(address);
    // The driven bits are the complement of the writable ones: at 0x40 that is 0x3E00, and the
    // other bits keep what was stored. An address without a rule takes the whole value.
    u32 driven = rule == nullptr ? kAll : ~rule->writable;
    words_[address] = (peek(address) & ~driven) | (value & driven);
}

void tCarrierModel::setCounter(u32 value)
{
    // Unsigned wrap makes this work for a value below the current tick: with 1000 ticks gone and a
    // value of 5, a read at tick 1010 gives 15.
    counterOffset_ = value - ticksNow();
    stopped_ = false;
}

std::vector<tCarrierModel::tAccess> tCarrierModel::writes() const
{
    std::vector<tAccess> result;
    for (const tAccess& access : accesses_)
        if (access.write) result.push_back(access);
    return result;
}

std::vector<u32> tCarrierModel::readAddresses() const
{
    std::vector<u32> result;
    for (const tAccess& access : accesses_)
        if (!access.write) result.push_back(access.address);
    return result;
}

void tCarrierModel::clearLog()
{
    // The stray and ignored-write counts, the threads' executed words and the access count behind
    // failFrom all carry on.
    accesses_.clear();
    flashCommands_.clear();
    postFlushes_ = 0;
}

u32 tCarrierModel::load(u32 address)
{
    const tRule* rule = ruleAt(address);
    if (rule == nullptr) {
        ++strays_;
        return 0;
    }
    // A write-only register reads as 0 without counting as a stray, although its stored word stays
    // visible to peek.
    if (!rule->readable) return 0;
    // The running bit is the thread's own state, whatever was put into the register.
    if (isThreadRegister(address) && (address - kThreadBase) % kThreadStride == kThreadControl)
        return (peek(address) & ~kRunningBit) |
            (threads_[(address - kThreadBase) / kThreadStride].running ? kRunningBit : 0) | (busy() ? kThreadBusy : 0);
    // From 0x4000 up, a multiple of the stride is a slot's control register.
    if (address >= kSlotStride && address % kSlotStride == 0) return peek(address) | (busy() ? kSlotBusy : 0);
    switch (address) {
    case kBoardControl: return peek(address) | (busy() ? kBoardBusy : 0);
    case kLinks: return loadLinks();
    case kAnswer: return loadAnswer();
    case kCounter: return stopped_ ? stoppedAt_ : ticksNow() + counterOffset_;
    case kFlashModeRegister: return (peek(address) & ~kModeBits) | mode_;
    // The data byte sits in bits 16 to 23 beside the done bit: 0xA5 after a finished command reads
    // as 0x00A50002.
    case kFlashStatus: return (busy() ? 0 : done_) | u32{data_} << kDataShift;
    default: return peek(address);
    }
}

void tCarrierModel::store(u32 address, u32 value)
{
    // This check must come before the slot arithmetic: addresses with a rule give at most slot 6,
    // which keeps the slots_ index below in range.
    const tRule* rule = ruleAt(address);
    if (rule == nullptr) {
        ++strays_;
        return;
    }
    u32 inSlot = address % kSlotStride;
    u32 slot = address / kSlotStride;  // 1 to 6 from 0x4000 on
    if (slot >= 1 && inSlot >= kPlainRamStart && inSlot < kPlainRamEnd && slots_[slot - 1].mode != kHostWritesRam) {
        ++ignoredRamWrites_;
        return;
    }
    // Only lasting bits are stored. Writing 0x00010000 to a thread's control register leaves the
    // stored word's strobes at 0, while storeThread still sees the run strobe in value.
    u32 kept = rule->writable & ~rule->strobes;
    words_[address] = (peek(address) & ~kept) | (value & kept);
    // The mode changes only when the apply strobe comes in the same write: 6 selects mode 2, while
    // 2 alone changes nothing, and load goes on showing mode_.
    if (address == kFlashModeRegister && (value & kApplyMode) != 0 && !holdMode) mode_ = value & kModeBits;
    if (address == kFlashCommand) runFlashCommand(value);
    if (address == kRequest && (value & kAskBit) != 0) ask();
    if (isThreadRegister(address))
        storeThread((address - kThreadBase) / kThreadStride, (address - kThreadBase) % kThreadStride, value);
    if (slot >= 1 && inSlot == 0) storeSlot(slot, value);
}

void tCarrierModel::storeThread(u32 index, u32 offset, u32 value)
{
    tThread& thread = threads_[index];
    if (offset == kThreadControl && !thread.stuck) {
        // Halt is handled before run, so a write with both strobes leaves the thread running.
        if ((value & kHaltStrobe) != 0) thread.running = false;
        if ((value & kRunStrobe) != 0) {
            thread.running = true;
            // A busy board marks the thread as running but leaves its words queued, so the levels
            // stay as they were.
            if (busy()) return;
            std::vector<u32> queued;
            queued.swap(thread.queue);
            for (u32 word : queued) execute(index, word);
        }
    }
    if (offset == kThreadPort) {
        if (thread.running && !busy())
            execute(index, value);
        else if (thread.queue.size() < kFIFOEntries)
            thread.queue.push_back(value);
    }
    // The levels the thread shows: its FIFO's free and used entries.
    auto used = static_cast<u32>(thread.queue.size());
    // Free entries go in the upper half: three queued words give 0x01FD0003. A word that arrives
    // when 512 are queued is dropped, and the levels stay at full.
    words_[kThreadBase + kThreadStride * index + kThreadLevels] = (kFIFOEntries - used) << 16 | used;
}

void tCarrierModel::execute(u32 thread, u32 word)
{
    // Recorded before any check, so the list also holds words that move no relay.
    threads_[thread].executed.push_back(word);
    if ((word & kKindBits) != kRelayKind) return;
    // Bits 20 to 25 hold the slot less one, bits 8 to 19 the bank, and the low byte two bits per
    // relay. 0x04100201 closes relay 0 of bank 2 in slot 2.
    u32 slot = (word >> 20 & 0x3F) + 1;
    if (slot > kSlots) return;
    const tSlotRouting& routed = slots_[slot - 1];
    if (!routed.enabled || routed.mode != kRoutedToThread || routed.thread != thread) return;
    u32 bank = word >> 8 & 0xFFF;
    for (u32 relay = 0; relay < 4; ++relay) {
        u32 action = word >> (2 * relay) & 3;
        // The bank has 12 bits, so bank and relay fill 14 and can't run into the slot at bit 16.
        // relayClosed must build the same key.
        u32 key = slot << 16 | bank << 2 | relay;
        // Action 2 opens a relay and 1 closes it; 0 opens it only on a non-latching card, and 3
        // leaves it alone.
        if (action == 2 || (action == 0 && nonLatching_[slot - 1])) relays_[key] = false;
        if (action != 1) continue;
        relays_[key] = true;
        // The card counts every close in the relay's RAM word.
        u32 index = bank * 4 + relay;
        // Bank 2, relay 0 counts in plain word 8. Banks from 256 up have no such word, so their
        // relays move uncounted. A close counts even if the relay was closed already, and poke
        // gets round the host-write routing that store demands.
        if (index < 1024) poke(ramAddress(slot, index), peek(ramAddress(slot, index)) + 1);
    }
}

void tCarrierModel::storeSlot(u32 slot, u32 value)
{
    tSlotRouting& routed = slots_[slot - 1];
    // A busy slot keeps its routing.
    if ((value & kRouteStrobe) != 0 && (load(kSlotStride * slot) & kSlotBusy) == 0) {
        routed.thread = value & 0x1F;
        routed.mode = value >> 8 & 7;
    }
    // These two act even on a busy slot, and disable wins if both are set. 0x0C22 routes an idle
    // slot to thread 2 in mode 4 and enables it.
    if ((value & kEnableStrobe) != 0) routed.enabled = true;
    if ((value & kDisableStrobe) != 0) routed.enabled = false;
}

bool tCarrierModel::relayClosed(u32 slot, u32 bank, u32 relay) const
{
    auto found = relays_.find(slot << 16 | bank << 2 | relay);
    // A relay that was never moved has no entry and reads as open.
    return found != relays_.end() && found->second;
}

void tCarrierModel::join(tCarrierModel& a, u32 linkA, tCarrierModel& b, u32 linkB)
{
    // Each side keeps a plain pointer to the other, so both carriers must stay alive and in place
    // while either uses the link.
    a.links_[linkA] = {&b, linkB};
    b.links_[linkB] = {&a, linkA};
}

void tCarrierModel::ask()
{
    for (u32 link = 0; link < 2; ++link)
        if (links_[link].neighbour != nullptr)
            answers_.push_back((links_[link].neighbour->peek(kPublishedId) & 0xFFFF) | link << 16);
}

void tCarrierModel::setLinkState(u32 link, u32 state)
{
    // Link 0 uses bits 16 and 17, link 1 bits 18 and 19. A joined link hides the state stored
    // here.
    u32 shift = 16 + 2 * link;
    words_[kLinks] = (peek(kLinks) & ~(3u << shift)) | (state & 3) << shift;
}

u32 tCarrierModel::loadLinks()
{
    u32 value = peek(kLinks);
    for (u32 link = 0; link < 2; ++link) {
        u32 shift = 16 + 2 * link;
        if (links_[link].neighbour != nullptr) value = (value & ~(3u << shift)) | 1u << shift;
    }
    return value | (answers_.empty() && !answerStuck && !busy() ? 0 : kAnswerWaiting);
}

u32 tCarrierModel::loadAnswer()
{
    // With nothing queued, the last answer taken is read again, since each one taken is poked into
    // the register below. A read of a waiting answer consumes it.
    if (answers_.empty()) return peek(kAnswer);
    u32 value = answers_.front();
    answers_.erase(answers_.begin());
    poke(kAnswer, value);
    return value;
}

void tCarrierModel::runFlashCommand(u32 word)
{
    // Cleared first, so that each early return below leaves the status without its done bit.
    done_ = 0;
    // The count runs past hangAt_, so only one command hangs: after hangCommand(2) the first runs,
    // the second returns here unlogged, and the third runs again.
    if (hangAt_ != 0 && ++commandsSinceHang_ == hangAt_) return;
    if (busy()) return;
    if (mode_ != kFlashMode) return;  // the controller only runs commands in flash mode
    u32 selected = peek(kFlashAddress);
    // The device number counts from 0: 0x02001000 selects slot 3 at address 0x1000. Numbers past
    // the sixth chip still finish, with 0xFF as data.
    u32 slot = (selected >> kDeviceShift & kDeviceBits) + 1;
    u32 command = word & kCommandBits;
    u32 address = selected & kAddressBits;
    u8 data = static_cast<u8>(word >> kDataShift);
    flashCommands_.push_back({slot, command, address, data});
    data_ = slot <= kSlots ? chips_[slot - 1].execute(command, address, data) : 0xFF;
    done_ = kDoneBit;
}

u32 tCarrierModel::read32(u32 address) noexcept
{
    if (tFirmwareDeviceModel::handles(address)) return firmware.read32(address);
    // Counted before the fault is tested, so failFrom(1) strikes this very access.
    ++accessCount_;
    if (allOnes()) timeOut();
    u32 value = allOnes() ? kAll : load(address);
    accesses_.push_back({false, address, value, atomicDepth_ > 0});
    return value;
}

void tCarrierModel::afterWrite32(u32 address, u32) noexcept
{
    // Only the address is tested, so the hook also runs for a word that a full queue dropped.
    if (afterThreadWord && isThreadRegister(address) && (address - kThreadBase) % kThreadStride == kThreadPort)
        afterThreadWord((address - kThreadBase) / kThreadStride);
}

void tCarrierModel::write32(u32 address, u32 value) noexcept
{
    if (tFirmwareDeviceModel::handles(address)) return firmware.write32(address, value);
    ++accessCount_;
    // Logged ahead of the fault check, so the log also shows writes that a dead board did not
    // take.
    accesses_.push_back({true, address, value, atomicDepth_ > 0});
    if (allOnes())
        timeOut();
    else
        store(address, value);
}

void tCarrierModel::timeOut()
{
    // Under a real clock no time is added.
    if (nQVVEK100::nTest::isVirtualClock()) nQVVEK100::nTest::advanceVirtualClock(kDeadAccessNs);
}

// Byte accesses reach the byte lane of their word.
u8 tCarrierModel::read8(u32 address) noexcept { return static_cast<u8>(read32(address & ~3u) >> (8 * (address & 3))); }

void tCarrierModel::write8(u32 address, u8 value) noexcept
{
    u32 shift = 8 * (address & 3);
    // The other three lanes come from peek, which adds no read to the log and also sees write-only
    // registers. Strobes from earlier writes are not in the stored word, so they don't fire again.
    write32(address & ~3u, (peek(address & ~3u) & ~(0xFFu << shift)) | u32{value} << shift);
}

}  // namespace nQVHost
