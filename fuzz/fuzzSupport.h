// What the fuzz targets share: the module loaded for one input on the virtual clock, the check that
// an input left nothing behind, and the reader of inputs. A target that finds a fault aborts, so
// that libFuzzer keeps the input.
#pragma once

#include "host/loader/tModuleLoader.h"
#include "platform/qvTypes.h"

#include <cstddef>
#include <vector>

namespace nQVFuzz {

// Counts the live kernel blocks when made, and aborts when it ends with another count.
class tNothingHeld {
public:
    tNothingHeld() noexcept;
    ~tNothingHeld();
    tNothingHeld(const tNothingHeld&) = delete;
    tNothingHeld& operator=(const tNothingHeld&) = delete;

private:
    u64 blocks_;
};

// The module loaded on the virtual clock for the scope; when it is unloaded, nothing that it took
// is still held.
//
// A configure stream may ask for settling times of up to 71 minutes, and a switching request then
// waits as long on the virtual clock, yielding between its looks at the module; each yield also
// gives the processor away, which on a loaded machine can cost a millisecond of wall time. So each
// yield passes ten seconds of virtual time (a wait overshoots its phase by at most that, which no
// checked property depends on), and an input has ten virtual minutes for its requests (timeLeft):
// the longest request yields some 1700 times, and the requests of one input not many more.
class tLoadedModule {
public:
    static constexpr u64 kYieldNs = 10'000'000'000;
    static constexpr u64 kTimeBudgetNs = 600'000'000'000;

    tLoadedModule();
    ~tLoadedModule();
    tLoadedModule(const tLoadedModule&) = delete;
    tLoadedModule& operator=(const tLoadedModule&) = delete;

    // Whether the input's requests have used less than their virtual time: the next one is sent.
    bool timeLeft() const;

private:
    u64 startNs_ = 0;
    tNothingHeld held_;
    nQVHost::tModuleLoader module_;
};

// Reads an input from its front: little-endian numbers and runs of bytes, each cut short (numbers
// as zeros) where the input ends.
class tInput {
public:
    tInput(const u8* data, size_t size) : data_(data), size_(size) { }
    bool done() const { return at_ >= size_; }
    u8 u8At();
    u16 u16At();
    u32 u32At();
    std::vector<u8> bytes(size_t count);
    std::vector<u8> rest() { return bytes(size_ - at_); }

private:
    const u8* data_;
    size_t size_;
    size_t at_ = 0;
};

// Writes what tInput reads, for the seeds.
class tSeed {
public:
    tSeed& u8s(u8 value);
    tSeed& u16s(u16 value);
    tSeed& u32s(u32 value);
    tSeed& bytes(const std::vector<u8>& bytes);
    const std::vector<u8>& data() const { return data_; }

private:
    std::vector<u8> data_;
};

// Aborts with the message when `holds` is false.
void require(bool holds, const char* what);

}  // namespace nQVFuzz
