/*
 * Plays the hardware's side of a configuration: register writes and DMA calls change a small
 * state, and later reads derive the status values from it. The run control restarts the transfer,
 * each register read or progress query moves it on while it runs, and nudges count once the last
 * word has moved. There is no clock, so code that neither reads nor queries sees no progress.
 */
#include "host/carrier/tFirmwareDeviceModel.h"

namespace nQVHost {
namespace {

// Registers (region 2).
constexpr u32 kControl = tFirmwareDeviceModel::kRegisters + 0x46C;
constexpr u32 kLeave = 0x01000000;
constexpr u32 kStart = 0x04000000;
constexpr u32 kSource = tFirmwareDeviceModel::kRegisters + 0x314;
constexpr u32 kChannelStatusBase = tFirmwareDeviceModel::kRegisters + 0x53C;
constexpr u32 kChannelStride = 0x100;
constexpr u32 kChannelErrorBit = 1u << 15;
constexpr u32 kChannelDoneBit = 1u << 25;

// The configuration port (region 3).
constexpr u32 kPortControl = tFirmwareDeviceModel::kPort + 0x00;
constexpr u32 kReset = 0x01000000;
constexpr u32 kBegin = 4;
constexpr u32 kPortStatus = tFirmwareDeviceModel::kPort + 0x1C;
constexpr u32 kNudge = tFirmwareDeviceModel::kPort + 0x20;
constexpr u32 kErrorBit = 1u << 4;
constexpr u32 kDoneBit = 1u << 6;
constexpr u32 kReadyBit = 1u << 12;

// The engine's controls and queries.
constexpr u32 kRun = 1;
constexpr u32 kHalt = 4;
constexpr u32 kProgress = 1;
constexpr u32 kIndex = 4;

}  // namespace

u32 tFirmwareDeviceModel::peek(u32 address) const
{
    auto found = words_.find(address);
    return found == words_.end() ? 0 : found->second;
}

std::vector<tFirmwareDeviceModel::tAccess> tFirmwareDeviceModel::writes() const
{
    std::vector<tAccess> result;
    for (const tAccess& access : accesses_)
        if (access.write) result.push_back(access);
    return result;
}

u32 tFirmwareDeviceModel::portStatus()
{
    u32 status = 0;
    // The old count is compared, so with readyAfterReads at 2 the first two status reads after the
    // begin lack the ready bit and the third has it. The short circuit keeps reads before a begin
    // from counting.
    if (begun_ && !neverReady && readsSinceBegin_++ >= readyAfterReads) status |= kReadyBit;
    if (portErrorOnStart && running_) status |= kErrorBit;
    if (allMoved() && nudges_ >= nudgesToFinish) status |= configurationError ? kErrorBit : kDoneBit;
    return status;
}

u32 tFirmwareDeviceModel::read32(u32 address)
{
    // Moving words comes first so that the status computed below includes them: with the default
    // wordsPerQuery, the first read after the run control already finds everything moved.
    advance();
    u32 value = peek(address);
    if (address == kSource) value = configurationSource;
    if (address == kPortStatus) value = portStatus();
    if (address == kChannelStatusBase + kChannelStride * channelIndex)
        value = (channelError ? kChannelErrorBit : 0) | (allMoved() ? kChannelDoneBit : 0);
    accesses_.push_back({false, address, value});
    return value;
}

void tFirmwareDeviceModel::write32(u32 address, u32 value)
{
    accesses_.push_back({true, address, value});
    words_[address] = value;
    if (address == kPortControl) {
        if (value == kReset) begun_ = false;
        if (value == kBegin) {
            begun_ = true;
            readsSinceBegin_ = 0;
        }
    }
    // write32 does not advance the transfer, so a read or a progress query must have moved the
    // last word before a nudge counts.
    if (address == kNudge && allMoved()) ++nudges_;
    if (address == kControl) {
        // Only the write to this register directly before counts; accesses to other registers in
        // between do not matter. Once set, started_ stays set.
        if (value == kStart && lastControl_ == kLeave) started_ = true;
        lastControl_ = value;
    }
}

i32 tFirmwareDeviceModel::open(u32 first, u32 second) noexcept
{
    if (refuseChannel) return *refuseChannel;
    openedWith_ = {first, second};
    open_ = true;
    return 0;
}

void tFirmwareDeviceModel::setting(bool paired, u32 attribute, u32 value) noexcept
{
    settings_.push_back({paired, attribute, value});
}

void tFirmwareDeviceModel::buffer(u32, const u8* bytes, u64 size) noexcept { buffer_.assign(bytes, bytes + size); }

void tFirmwareDeviceModel::control(u32 operation) noexcept
{
    controls_.push_back(operation);
    if (operation == kRun) {
        running_ = true;
        moved_ = 0;
        received_.clear();
    }
    // A halt after the last word keeps running_ set, because allMoved() and with it the done bits
    // depend on it. A halt in mid-transfer clears it, and the transfer stands still until the next
    // run.
    if (operation == kHalt) running_ = running_ && allMoved();  // what has arrived stays
}

void tFirmwareDeviceModel::advance()
{
    if (!running_) return;
    // Whole words only: a buffer of 10 bytes counts as 2 words and its last 2 bytes are never
    // moved.
    u64 words = buffer_.size() / 4;
    // Comparing what is left avoids adding the all-ones default of wordsPerQuery to moved_, which
    // would wrap. With 10 words, 8 moved and 4 per query, 2 is less than 4 and next becomes 10.
    u64 next = words - moved_ < wordsPerQuery ? words : moved_ + wordsPerQuery;
    received_.insert(received_.end(), buffer_.begin() + moved_ * 4, buffer_.begin() + next * 4);
    moved_ = next;
}

u64 tFirmwareDeviceModel::query64(u32 item) noexcept
{
    if (item != kProgress || !running_) return 0;
    ++progressQueries_;
    advance();
    return moved_;
}

u32 tFirmwareDeviceModel::query32(u32 item) noexcept { return item == kIndex ? channelIndex : 0; }

}  // namespace nQVHost
