// The carrier's Brindle device as its bus sees it, written from the hardware's side: a register
// window in region 2 (control, the configuration source and select, the DMA channels' status), a
// configuration port in region 3 at 0x1000, and the DMA engine that moves an image into it.
//
// The port becomes ready to receive once it is reset and told to begin; the engine moves the
// buffer's words while it runs, a number of words each time the device is looked at (a read, or
// the question how far the transfer came); the
// configuration is done once every word has arrived and the port has been nudged enough times.
// Faults can be switched on, and every access and every DMA call is logged.
#pragma once

#include "platform/vek/bus.h"

#include <map>
#include <optional>
#include <vector>

namespace nQVHost {

class tFirmwareDeviceModel final : public nQVVEK100::iDMAModel {
public:
    struct tAccess {
        bool write;
        u32 address;  // in the device's space: region 2 for the registers, region 3 for the port
        u32 value;
        bool operator==(const tAccess&) const = default;
    };
    struct tSetting {
        bool paired;
        u32 attribute;
        u32 value;
        bool operator==(const tSetting&) const = default;
    };

    static constexpr u32 kRegisters = 0x2000000;  // region 2
    static constexpr u32 kPort = 0x3001000;  // region 3, offset 0x1000

    static bool handles(u32 address) { return address >= kRegisters && address < 0x4000000; }
    u32 read32(u32 address);
    void write32(u32 address, u32 value);

    // What the hardware does.
    u32 configurationSource = 0x12345;  // what register 0x314 reads
    u32 channelIndex = 0;  // the engine's channel
    u32 readyAfterReads = 0;  // status reads after the begin before the port shows ready
    bool neverReady = false;
    u64 wordsPerQuery = ~u64{0};  // words moved each time the device is looked at
    u32 nudgesToFinish = 0;  // writes to 0x20 after the last word before the configuration is done
    bool portErrorOnStart = false;  // the port reports an error as soon as the channel runs
    bool channelError = false;  // the channel's status shows an error
    bool configurationError = false;  // the configuration ends with an error
    std::optional<i32> refuseChannel;  // channel creation fails with this code

    // What reached the device.
    const std::vector<tAccess>& accesses() const { return accesses_; }
    std::vector<tAccess> writes() const;
    u32 peek(u32 address) const;
    const std::vector<u8>& received() const { return received_; }  // the bytes of the words moved
    const std::vector<tSetting>& settings() const { return settings_; }
    const std::vector<u32>& controls() const { return controls_; }
    u64 bufferSize() const { return buffer_.size(); }
    u64 progressQueries() const { return progressQueries_; }
    bool channelOpen() const { return open_; }
    std::optional<std::pair<u32, u32>> openedWith() const { return openedWith_; }
    bool started() const { return started_; }  // the control saw "leave configuration", then "start"

    // The DMA engine.
    i32 open(u32 first, u32 second) noexcept override;
    void close() noexcept override { open_ = false; }
    void setting(bool paired, u32 attribute, u32 value) noexcept override;
    void buffer(u32 attribute, const u8* bytes, u64 size) noexcept override;
    void control(u32 operation) noexcept override;
    u64 query64(u32 item) noexcept override;
    u32 query32(u32 item) noexcept override;

private:
    u32 portStatus();
    void advance();
    bool allMoved() const { return running_ && moved_ >= buffer_.size() / 4; }

    std::map<u32, u32> words_;
    std::vector<tAccess> accesses_;
    std::vector<tSetting> settings_;
    std::vector<u32> controls_;
    std::vector<u8> buffer_;
    std::vector<u8> received_;
    std::optional<std::pair<u32, u32>> openedWith_;
    bool open_ = false;
    bool running_ = false;
    bool begun_ = false;
    u32 readsSinceBegin_ = 0;
    u64 moved_ = 0;
    u64 progressQueries_ = 0;
    u32 nudges_ = 0;
    u32 lastControl_ = 0;
    bool started_ = false;
};

}  // namespace nQVHost
