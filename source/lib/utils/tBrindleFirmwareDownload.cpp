#include "lib/utils/tBrindleFirmwareDownload.h"

#include "platform/vek/time.h"
#include "utility/tPreciseTimeout.h"

namespace nQVKOR100 {

using nQVVEK100::tThreadUtility;
using nQVVEK100::tTimeUnit;

namespace {

// The device's register window (W1), the same space as the carrier's Brindle window.
constexpr u32 kWindowKind = 1;
constexpr u32 kRegisterRegion = 2;
constexpr u32 kRegisterOffset = 0;
constexpr u32 kControl = 0x46C;
constexpr u32 kResetConfiguration = 0x08000000;
constexpr u32 kEnterConfiguration = 0x02000000;
constexpr u32 kLeaveConfiguration = 0x01000000;
constexpr u32 kStartDevice = 0x04000000;
constexpr u32 kConfigurationSource = 0x314;
constexpr u32 kClearedBeforeLoading[] = {0xB0, 0xC4, 0xD4, 0xF4};
constexpr u32 kClearedAfterLoading = 0xC4;
constexpr u32 kConfigurationSelect = 0xC0;
constexpr u32 kSelectKeep = 0xFFFFFF80;
constexpr u32 kSelectPort = 0x80;
constexpr u32 channelStatus(u32 channel) noexcept { return 0x53C + 0x100 * channel; }
constexpr u32 kChannelError = 1u << 15;
constexpr u32 kChannelDone = 1u << 25;

// The device's configuration port (W2).
constexpr u32 kPortRegion = 3;
constexpr u32 kPortOffset = 0x1000;
constexpr u32 kPortControl = 0x00;
constexpr u32 kPortReset = 0x01000000;
constexpr u32 kPortBegin = 4;
struct tParameter {
    u32 offset;
    u32 value;
};
constexpr tParameter kPortParameters[] = {
    {0x04, 0}, {0x08, 0x00060532}, {0x0C, 0x100}, {0x10, 0xA53}, {0x14, 0x000606AC}, {0x18, 0}};
constexpr u32 kPortStatus = 0x1C;
constexpr u32 kPortError = 1u << 4;
constexpr u32 kPortDone = 1u << 6;
constexpr u32 kPortReady = 1u << 12;
constexpr u32 kPortNudge = 0x20;  // written while the configuration ends
constexpr u32 kNudge = 0xFFFFFFFF;

// Waits and limits.
constexpr u64 kReadyPauseMs = 10;
constexpr u32 kReadyPauses = 100;
constexpr u64 kPollPauseMs = 2;
constexpr u64 kTransferLimit = 5'000'000;  // in time unit 2
constexpr u32 kFinishRounds = 1000;

// The DMA channel; its attribute numbers and values are the platform's, passed through.
constexpr u32 kChannelFirst = 0xFFFFFFFF;
constexpr u32 kChannelSecond = 0xFFFFFFFE;
constexpr u32 kBufferFlags = 0x26;
constexpr u32 kBufferAlignment = 16;
constexpr u32 kBufferAttribute = 0;
struct tChannelSetting {
    bool paired;
    u32 attribute;
    u32 value;
};
// Before the buffer, and after it.
constexpr tChannelSetting kSettingsBefore[] = {{false, 0, 4}, {false, 1, 4}};
constexpr tChannelSetting kSettingsAfter[] = {{true, 6, 6}, {false, 6, 0x1020}, {true, 0x10015, 0x1002D},
    {false, 0x10001, 0}, {true, 0x1000E, 0x10018}, {true, 0x10006, 0x10018}, {true, 0x10002, 0x10007}};
constexpr u32 kStartChannel = 1;
constexpr u32 kStopChannel = 4;
constexpr u32 kWordsTransferred = 1;
constexpr u32 kChannelIndex = 4;

void sleepMs(u64 ms) noexcept { tThreadUtility::sleep(ms, tTimeUnit::kMilliseconds); }

void configure(nQVVEK100::iDMAChannel& channel, const tChannelSetting& setting, tStatus2& status) noexcept
{
    if (setting.paired)
        channel.setPairedAttribute(setting.attribute, setting.value, status);
    else
        channel.setAttribute(setting.attribute, setting.value, status);
}

// Lets one period of the unit pass: spun in pieces on the precise time base when it is short, slept
// on the efficient one when it is long.
void waitOnePeriod(tTimeUnit unit) noexcept
{
    constexpr u64 kSpinAtMost = 40'000'000'000;
    constexpr u64 kFewPiecesBelow = 200'000'000;
    constexpr u64 kPieceLength = 20'000'000;
    tStatus2 own;
    u64 period = nQVVEK100::tTimerUtility::conversionTable[static_cast<u32>(unit) * nQVVEK100::kTimeUnitCount];
    if (period <= kSpinAtMost) {
        u64 pieces = period < kFewPiecesBelow ? period / kPieceLength + 1 : 10;
        u64 piece = period / pieces == 0 ? 1 : period / pieces;
        tPreciseSpinTimeout timeout(piece, tTimeUnit::kPicoseconds, false, own);
        for (u64 i = 0; i <= pieces && own.isNotFatal(); ++i) {
            timeout.start(own);
            timeout.waitForExpiration(own);
        }
        return;
    }
    tEfficientSleepTimeout timeout(period, tTimeUnit::kPicoseconds, true, own);
    timeout.waitForExpiration(own);
}

}  // namespace

// The two windows and the channel of one run; whatever is open is closed when the run ends.
class tBrindleFirmwareDownload::tSession {
public:
    explicit tSession(nQVVEK100::iBus& bus) noexcept : bus_(bus) { }
    ~tSession()
    {
        bus_.releaseWindow(port_);
        bus_.releaseWindow(registers_);
        destroyChannel();
    }
    tSession(const tSession&) = delete;
    tSession& operator=(const tSession&) = delete;

    bool openRegisters(tStatus2& status) noexcept
    {
        registers_ = bus_.createWindow(kWindowKind, kRegisterRegion, kRegisterOffset, status);
        return status.isNotFatal();
    }
    bool openPort(tStatus2& status) noexcept
    {
        port_ = bus_.createWindow(kWindowKind, kPortRegion, kPortOffset, status);
        return status.isNotFatal();
    }
    u32 reg(u32 offset) noexcept { return bus_.read32(registers_, offset); }
    void setReg(u32 offset, u32 value) noexcept { bus_.write32(registers_, offset, value); }
    u32 portStatus() noexcept { return bus_.read32(port_, kPortStatus); }
    void setPort(u32 offset, u32 value) noexcept { bus_.write32(port_, offset, value); }

    nQVVEK100::iDMAChannel* createChannel(tStatus2& status) noexcept
    {
        channel_ = bus_.createDMAChannel(kChannelFirst, kChannelSecond, status);
        return channel_;
    }
    void destroyChannel() noexcept
    {
        if (channel_ != nullptr) bus_.destroyDMAChannel(channel_);
    }

private:
    nQVVEK100::iBus& bus_;
    u32 registers_ = 0;
    u32 port_ = 0;
    nQVVEK100::iDMAChannel* channel_ = nullptr;
};

void tBrindleFirmwareDownload::runSequence(
    const nQVVEK100::tVector<u8>& image, u32 simulated, tStatus2& status) noexcept
{
    if (status.isFatal() || simulated != 0) return;
    tSession run(bus_);
    if (!run.openRegisters(status)) return;
    run.setReg(kControl, kResetConfiguration);
    run.setReg(kControl, kEnterConfiguration);
    u32 source = run.reg(kConfigurationSource);
    for (u32 offset : kClearedBeforeLoading) run.setReg(offset, 0);
    run.setReg(kConfigurationSelect, source | kSelectPort);
    if (!run.openPort(status)) return;
    run.portStatus();
    run.setPort(kPortControl, kPortReset);
    for (const tParameter& parameter : kPortParameters) run.setPort(parameter.offset, parameter.value);
    run.portStatus();
    run.setPort(kPortControl, kPortBegin);

    // The value read after the last pause is not looked at.
    u32 state = run.portStatus();
    for (u32 pauses = 0; (state & kPortReady) == 0;) {
        sleepMs(kReadyPauseMs);
        state = run.portStatus();
        if (++pauses == kReadyPauses) return setError(status, kStatusDeviceTimedOut);
    }
    state = run.portStatus();

    nQVVEK100::iDMAChannel* channel = run.createChannel(status);
    if (channel == nullptr) return;
    // The buffer holds whole words; the length is rounded up in 64 bits, as 32 would wrap.
    u64 rounded = (image.size() + 3) & ~u64{3};
    if (countTooLarge(rounded, status)) return;
    dmaBuffer_.allocate(rounded, kBufferFlags, kBufferAlignment, status);
    dmaBuffer_.copy(0, image.data(), image.size(), status);
    for (const tChannelSetting& setting : kSettingsBefore) configure(*channel, setting, status);
    channel->set(kBufferAttribute, dmaBuffer_, status);
    for (const tChannelSetting& setting : kSettingsAfter) configure(*channel, setting, status);
    if (status.isFatal()) return;

    channel->control(kStartChannel, status);
    tPreciseTimer watch;
    watch.start(status);
    u64 words = image.size() / 4;
    u64 moved = channel->query64(kWordsTransferred, status);
    while (moved < words && status.isNotFatal()) {
        sleepMs(kPollPauseMs);
        state = run.portStatus();
        if (watch.getElapsedTime(tTimeUnit::kMicroseconds, status) > kTransferLimit || (state & kPortError) != 0) {
            setError(status, kStatusDeviceTimedOut);
            break;
        }
        moved = channel->query64(kWordsTransferred, status);
    }

    // The second wait counts on from the first: the stopwatch keeps its total.
    runAlways(status, [&](tStatus2& dropped) { watch.stop(dropped); });
    watch.start(status);
    u32 index = channel->query32(kChannelIndex, status);
    while (status.isNotFatal()) {
        u32 report = run.reg(channelStatus(index));
        if (watch.getElapsedTime(tTimeUnit::kMicroseconds, status) > kTransferLimit || (report & kChannelError) != 0) {
            runAlways(status, [&](tStatus2& dropped) { watch.stop(dropped); });
            setError(status, kStatusDeviceTimedOut);
            break;
        }
        sleepMs(kPollPauseMs);
        if ((report & kChannelDone) != 0) break;
    }
    tStatus2 dropped;
    watch.stop(dropped);
    tStatus2 stopped;
    channel->control(kStopChannel, stopped);
    run.destroyChannel();

    // The configuration ends whatever became of the transfer.
    u32 round = 0;
    for (; round < kFinishRounds && (state & (kPortError | kPortDone)) == 0; ++round) {
        run.setPort(kPortNudge, kNudge);
        sleepMs(kPollPauseMs);
        state = run.portStatus();
    }
    if ((state & kPortDone) == 0 || (state & kPortError) != 0 || round == kFinishRounds)
        return setError(status, kStatusDeviceTimedOut);
    source = run.reg(kConfigurationSource);
    run.setReg(kClearedAfterLoading, 0);
    run.setReg(kConfigurationSelect, (source & kSelectKeep) | kSelectPort);
    waitOnePeriod(tTimeUnit::kMilliseconds);
    run.setReg(kControl, kLeaveConfiguration);
    run.setReg(kControl, kStartDevice);
}

}  // namespace nQVKOR100
