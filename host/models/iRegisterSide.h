// What a module model offers the bus or the chassis in front of it: numbered registers, with an
// ordered log of every access and the switches for the faults a test can give the hardware.
#pragma once

#include "platform/qvTypes.h"

#include <map>
#include <vector>

namespace nQVHost {

struct tRegisterAccess {
    bool write;
    u32 reg;
    u32 value;
    u64 atNs;  // on the platform clock
};

struct tFaults {
    bool staysBusy = false;  // the module never finishes what it was given
    bool readsAllOnes = false;  // nothing answers: every read gives all ones
    bool otherModule = false;  // a module of another kind sits in the place
};

class iRegisterSide {
public:
    virtual ~iRegisterSide() = default;
    virtual u32 read(u32 reg) = 0;
    virtual void write(u32 reg, u32 value) = 0;
};

// The log and the faults that every register model keeps; registers without a rule of their own
// are plain memory that reads 0 until written.
class tLoggedRegisters : public iRegisterSide {
public:
    const std::vector<tRegisterAccess>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // The values written to one register, in order.
    std::vector<u32> writesTo(u32 reg) const;
    u64 readsOf(u32 reg) const;
    // What the register holds now for a reader; not logged.
    u32 peek(u32 reg) { return load(reg); }
    // Sets a register whatever its rule; not logged.
    void poke(u32 reg, u32 value) { registers_[reg] = value; }
    // From the n-th access on (the first is 1) the module has the faults `later`; 0 never.
    void faultsFromAccess(u64 n, tFaults later)
    {
        faultsFrom_ = n;
        faultsUntil_ = 0;
        laterFaults_ = later;
    }
    // For `count` accesses from the n-th on the module has the faults `meanwhile`, then the ones it
    // had before again.
    void faultsForAccesses(u64 n, u64 count, tFaults meanwhile)
    {
        faultsFromAccess(n, meanwhile);
        faultsUntil_ = n + count;
    }
    // The reads and writes so far, counted however often the log was cleared.
    u64 accesses() const { return accesses_; }
    // The writes that nothing answered (while reading all ones), which no driver can see.
    u64 lostWrites() const { return lostWrites_; }

    u32 read(u32 reg) final;
    void write(u32 reg, u32 value) final;

    tFaults faults;

protected:
    virtual u32 load(u32 reg) { return plain(reg); }
    virtual void store(u32 reg, u32 value) { registers_[reg] = value; }
    u32 plain(u32 reg) const
    {
        auto found = registers_.find(reg);
        return found == registers_.end() ? 0 : found->second;
    }

    std::map<u32, u32> registers_;

private:
    void count();

    std::vector<tRegisterAccess> log_;
    u64 accesses_ = 0;
    u64 lostWrites_ = 0;
    u64 faultsFrom_ = 0;
    u64 faultsUntil_ = 0;
    tFaults laterFaults_;
    tFaults earlierFaults_;
};

// The platform clock, as a model reads it.
u64 nowNs();
inline u64 nowUs() { return nowNs() / 1000; }

}  // namespace nQVHost
