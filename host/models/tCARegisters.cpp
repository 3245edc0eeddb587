/*
 * Models the register window of CA1, CA2 and CA3 modules: store() turns writes into relay
 * commands, counter accesses, measurements and sequencer steps, and load() answers from the state
 * they left. Time passes only by comparing the clock with stored deadlines. CA1 and CA2 execute a
 * command at once and then count as busy; CA3 queues it, and runDue() executes what is due when a
 * later command, status read, queue count or contact query calls it. Each executed word passes
 * through execute(), which may hold back a template, and apply(), which moves contacts and counts
 * the changes.
 */
#include "host/models/tCARegisters.h"

namespace nQVHost {
namespace {

// The word's kind: bits 24 to 29.
enum : u32 {
    kCA1MaskBank = 0x22,
    kTriggerWait = 0x2C,
    kTriggerOutput = 0x2D,
    kDelay = 0x2F,
    kHold = 0x3C,
    kReleaseAll = 0x3D,
    kResetAll = 0x3E,
    kPowerDown = 0x3F,
};

// Status bits.
enum : u32 {
    kBusyBit = 1u << 0,
    kAccessPendingBit = 1u << 2,
    kReadBackReadyBit = 1u << 4,
    kCounterReadyBit = 1u << 5,
    kCounterBusyBit = 1u << 6,
    kAliveBit = 1u << 13,
    kStoredBit = 1u << 24,
    kCA3AliveBit = 1u << 26,
    kTimingKindShift = 14,
    kMeasuringBit = 1u << 25,
    kMeasurementBit = 1u << 27,
};
constexpr u32 kStartupModeShift = 16;
constexpr u32 kStartupModeSelected = 4;
constexpr u32 kTenBits = 0x3FF;
constexpr u32 kIdle = 0x22B0;

// Control bits.
enum : u32 {
    kAccessRequest = 1u << 1,
    kStoreRequest = 1u << 2,
    kReload = 1u << 8,
};
constexpr u32 kCounterSlots = 256;

u32 kindOf(u32 word) { return word >> 24 & 0x3F; }
// Control bits act on the change from 0 to 1, so writing a bit that is already set does nothing;
// it has to be cleared first.
bool rising(u32 old, u32 value, u32 bit) { return (old & bit) == 0 && (value & bit) != 0; }

}  // namespace

tCARegisters::tCARegisters(tCAArchitecture architecture, bool latching) : architecture_(architecture), relays_(latching)
{
    if (architecture == tCAArchitecture::kCA1) templateWord = 0x23000000;
    // Played as a bank word, 0 would open relays 0 to 7 of a non-latching module, so it matters
    // that execute() holds it back and drops it before a delay.
    if (architecture == tCAArchitecture::kCA3) templateWord = 0;
}

bool tCARegisters::busy() const
{
    if (faults.staysBusy || sequencer_.isRunning()) return true;
    if (architecture_ == tCAArchitecture::kCA3 && !queue_.empty()) return true;
    return nowUs() < busyUntil_;
}

u64 tCARegisters::durationOf(u32 word) const
{
    switch (kindOf(word)) {
    // The low 24 bits are the delay in microseconds: 0x2F0003E8 lasts 1000.
    case kDelay: return word & 0xFFFFFF;
    case kResetAll: return resetTime;
    case kReleaseAll:
    case kPowerDown: return settleTime;
    case kTriggerWait:
    case kTriggerOutput:
    case kHold: return wordTime;
    default: return wordTime + settleTime;
    }
}

void tCARegisters::command(u32 word)
{
    if (architecture_ != tCAArchitecture::kCA3) {
        // A command that comes too early is counted but still executed, and the busy time starts
        // anew from it.
        if (busy()) ++overlaps;
        execute(word);
        busyUntil_ = nowUs() + durationOf(word);
        return;
    }
    // Words that are already due leave the queue first, so only words still pending count against
    // its limit.
    runDue();
    if (queue_.size() >= kQueueWords) {
        ++overruns;
        return;
    }
    // Only the front word has a deadline. It starts now or when the previous word ends, whichever
    // is later; runDue() sets the deadlines of those behind it.
    if (queue_.empty()) queueDoneAt_ = std::max(nowUs(), busyUntil_) + durationOf(word);
    queue_.push_back(word);
}

void tCARegisters::runDue()
{
    if (faults.staysBusy) return;
    u64 now = nowUs();
    while (!queue_.empty() && now >= queueDoneAt_) {
        u32 word = queue_.front();
        queue_.pop_front();
        execute(word);
        // Times follow the deadlines, not the moment of the look: words of 100 and 50 microseconds
        // queued at time 0 end at 100 and 150, even if the first look comes at 400.
        busyUntil_ = queueDoneAt_;
        if (!queue_.empty()) queueDoneAt_ += durationOf(queue_.front());
    }
}

u32 tCARegisters::queued()
{
    runDue();
    return static_cast<u32>(queue_.size());
}

void tCARegisters::execute(u32 word)
{
    executed_.push_back(word);
    if (held_) {
        u32 held = *held_;
        held_.reset();
        // Any word other than a delay lets the held template take effect first, so the order of
        // the words is kept.
        if (kindOf(word) != kDelay) apply(held);  // before a delay, the template moves nothing
    }
    // The first test asks whether a template is set, not whether it is nonzero, so the CA3
    // template 0 is held too.
    if (templateWord && word == *templateWord)
        held_ = word;
    else
        apply(word);
}

void tCARegisters::apply(u32 word)
{
    if (architecture_ == tCAArchitecture::kCA1) return applyCA1(word);
    // Counters go by the difference between the contacts before and after, so a word that closes a
    // closed relay adds nothing, and neither does an unknown word.
    std::map<u32, bool> before = relays_.contacts();
    try {
        relays_.play(word);
    } catch (const tUnknownWord&) {
        ++unknownWords;
    }
    countChanges(before);
}

void tCARegisters::applyCA1(u32 word)
{
    std::map<u32, bool> before = ca1Contacts_;
    u32 kind = kindOf(word);
    if (word >> 30 != 0) {
        ++unknownWords;
    } else if (kind == kResetAll) {
        for (auto& contact : ca1Contacts_) contact.second = false;
    } else if (kind == kCA1MaskBank) {
        // This kind has one bit per relay and sets all eight: 0x22000005 closes relays 272 and 274
        // and opens the other six of 272 to 279.
        for (u32 i = 0; i < 8; ++i) ca1Contacts_[kind * 8 + i] = (word >> i & 1) != 0;
    } else if (kind < kTriggerWait) {
        // For the other low kinds the kind itself is the bank: 0x02000009 has code 1 for relay 16,
        // which closes, and code 2 for relay 17, which opens. Codes 0 and 3 change nothing.
        for (u32 i = 0; i < 8; ++i) {
            u32 code = word >> (2 * i) & 3;
            if (code == 1) ca1Contacts_[kind * 8 + i] = true;
            if (code == 2) ca1Contacts_[kind * 8 + i] = false;
        }
    } else if (kind != kTriggerOutput && kind != kDelay) {
        ++unknownWords;
    }
    // The lookup gives a relay without an earlier entry as open, so its first closing counts and
    // its first opening does not.
    for (const auto& [relay, closed] : ca1Contacts_)
        if (before[relay] != closed) ++counters_[relay];
}

void tCARegisters::countChanges(const std::map<u32, bool>& before)
{
    for (const auto& [relay, closed] : relays_.contacts()) {
        auto found = before.find(relay);
        if ((found != before.end() && found->second) != closed) ++counters_[relay];
    }
}

bool tCARegisters::isClosed(u32 relay)
{
    runDue();
    // Asking for a contact settles a held template for good: a delay that arrives afterwards no
    // longer drops it.
    if (held_) {
        u32 held = *held_;
        held_.reset();
        apply(held);
    }
    if (architecture_ != tCAArchitecture::kCA1) return relays_.isClosed(relay);
    auto found = ca1Contacts_.find(relay);
    return found != ca1Contacts_.end() && found->second;
}

u32 tCARegisters::counter(u32 relay) const
{
    auto found = counters_.find(relay);
    return found == counters_.end() ? 0 : found->second;
}

u32 tCARegisters::statusWord()
{
    runDue();
    if (architecture_ == tCAArchitecture::kCA1) {
        // Bit 2: the module is loading its EEPROM.
        u32 loading = faults.staysBusy || nowUs() < accessUntil_ ? u32{kAccessPendingBit} : 0u;
        return (busy() ? u32{kBusyBit} : 0u) | loading;
    }
    // The idle value already has the read-back ready, counter ready and alive bits set, so the
    // steps below clear these as needed and add the others.
    u32 value = kIdle;
    u64 now = nowUs();
    if (architecture_ == tCAArchitecture::kCA3) {
        value |= kCA3AliveBit | (timingKind & 3) << kTimingKindShift;
        if (measurement.present) value |= kMeasurementBit;
        if (measurement.staysBusy || now < measureBusyUntil_) value |= kMeasuringBit;
    }
    // This has to follow the CA3 branch, which sets one of the two alive bits.
    if (faults.otherModule) value &= ~(kAliveBit | kCA3AliveBit);
    bool stuck = faults.staysBusy;
    if (busy()) value |= kBusyBit;
    if (stuck || now < accessUntil_) value |= kAccessPendingBit;
    if (stuck || now < readBackReadyAt_) value &= ~kReadBackReadyBit;
    if (stuck || now < counterReadyAt_) value = (value & ~kCounterReadyBit) | kCounterBusyBit;
    if (!stuck && now >= storedAt_) value |= kStoredBit;
    return value;
}

u32 tCARegisters::bankState(u32 bank)
{
    u32 state = 0;
    // Each relay takes three bits, 1 for closed and 2 for open: relay 0 closed and relay 1 open
    // give 0x11 in the lowest six bits.
    for (u32 k = 0; k < 8; ++k) state |= (isClosed(bank * 8 + k) ? 1u : 2u) << (3 * k);
    return state;
}

void tCARegisters::controlChanged(u32 old, u32 value)
{
    u64 now = nowUs();
    if (rising(old, value, kAccessRequest)) {
        accessUntil_ = now + accessTime;
        // Each count is stored as four little-endian bytes: 0x0102 for relay 3 puts 0x02 at base +
        // 12, 0x01 at base + 13 and zeros in the next two. Relays without a counter entry are not
        // written.
        if (architecture_ == tCAArchitecture::kCA2 && counterMemory.write)
            for (const auto& [relay, count] : counters_)
                for (u32 i = 0; i < 4; ++i)
                    counterMemory.write(counterMemory.base + 4 * relay + i, static_cast<u8>(count >> (8 * i)));
    }
    if (architecture_ == tCAArchitecture::kCA3 && rising(old, value, kStoreRequest)) {
        accessUntil_ = now + accessTime;
        ++counterStores;
    }
    if (architecture_ == tCAArchitecture::kCA3 && rising(old, value, kReload))
        busyUntil_ = std::max(busyUntil_, now + resetTime);
    if (architecture_ == tCAArchitecture::kCA2 && rising(old, value, kReload) && counterMemory.read) {
        for (u32 relay = 0; relay < kCounterSlots; ++relay) {
            u32 count = 0;
            for (u32 i = 0; i < 4; ++i) count |= u32{counterMemory.read(counterMemory.base + 4 * relay + i)} << (8 * i);
            // A zero is taken over only where a counter exists, which resets that counter without
            // adding entries for relays never counted.
            if (count != 0 || counters_.count(relay) != 0) counters_[relay] = count;
        }
    }
}

u32 tCARegisters::measurementResult()
{
    if (nowUs() < measureDoneAt_) return 0;
    // Bit 0 marks a finished result, so a value of 5 reads as 11 and even a measured 0 differs
    // from the 0 read before the deadline.
    return (measurement.value & kTenBits) << 1 | 1;
}

u32 tCARegisters::load(u32 reg)
{
    if (architecture_ == tCAArchitecture::kCA3 && reg == kMeasureResult) return measurementResult();
    switch (reg) {
    case kStatus: return statusWord();
    case kQueueCount: return architecture_ == tCAArchitecture::kCA3 ? queued() : plain(reg);
    case kReadBackData: return bankState(readBackBank_);
    case kCounterValue: return latchedCounter_;
    case kSequencerStatus: return sequencer_.statusWord();
    default: return plain(reg);
    }
}

void tCARegisters::store(u32 reg, u32 value)
{
    // The old value must be taken before the register is overwritten, or no rising bit could be
    // found.
    u32 old = plain(reg);
    registers_[reg] = value;
    u64 now = nowUs();
    if (architecture_ == tCAArchitecture::kCA3) {
        // While bits 16 to 23 of the startup mode hold 4, commands are only recorded and move no
        // relay.
        if (reg == kCommand && (plain(kStartupMode) >> kStartupModeShift & 0xFF) == kStartupModeSelected) {
            startupCommands_.push_back(value);
            return;
        }
        if (reg == kMeasureStart && rising(old, value, 1)) {
            ++measurementsStarted;
            measureBusyUntil_ = now + measurement.busyTime;
            measureDoneAt_ = now + measurement.resultTime;
            return;
        }
    }
    switch (reg) {
    case kCommand: command(value); break;
    case kControl:
        controlChanged(old, value);
        sequencer_.setStartBit((value & 1) != 0);
        break;
    case kFIFOData: sequencer_.push(value); break;
    case kFIFOReset: sequencer_.empty(); break;
    case kArm: sequencer_.arm(); break;
    case kReadBackSelect:
        readBackBank_ = value & 0xFF;
        readBackReadyAt_ = now + counterTime;
        break;
    case kCounterSelect:
        // Bits 0 to 2 are the relay within the bank and bits 3 to 10 the bank: 0x13 is bank 2,
        // relay 3, so relay 19.
        selectedRelay_ = (value >> 3 & 0xFF) * 8 + (value & 7);
        counterWrite_ = (value >> 31) != 0;
        if (counterWrite_) {
            // The largest time keeps the stored bit off until the value has been written and its
            // deadline is known.
            storedAt_ = ~u64{0};
        } else {
            // The count is latched at selection, so changes after it show only when the relay is
            // selected again.
            latchedCounter_ = counter(selectedRelay_);
            counterReadyAt_ = now + counterTime;
        }
        break;
    case kCounterValue:
        // A value counts only after a selection with bit 31 set, and each such selection is good
        // for one write.
        if (counterWrite_) {
            counters_[selectedRelay_] = value;
            storedAt_ = now + counterTime;
            counterWrite_ = false;
        }
        break;
    default:
        // The strobe's register depends on the architecture, so it cannot be a case label and is
        // compared here.
        if (reg == (architecture_ == tCAArchitecture::kCA3 ? kCA3Strobe : kStrobe)) sequencer_.strobe(value);
        break;
    }
}

}  // namespace nQVHost
