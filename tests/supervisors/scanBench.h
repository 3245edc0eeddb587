// What the supervisor tests share: a device in the registries, as a configured driver that is not
// deployed would leave it (its switch state and its FIFO and timing primitives, under the driver
// GUID), FIFO settings for a small scan on it, and doubles of the primitives that record their
// calls and answer as told. The FIFO double is asked from the poll timer's thread too, so it keeps
// its answers and its log under a lock.
#pragma once

#include "connectionState/tSwitchState.h"
#include "host/topology/tTopology.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iTimingPrimitive.h"
#include "platform/fenra/runtimeControl.h"
#include "platform/vek/threadControl.h"
#include "platform/vek/timeControl.h"
#include "registry/registries.h"
#include "supervisors/tFIFOSettings.h"
#include "tests/command/commandTesting.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/primitiveDoubles.h"
#include "tests/support/registriesWarm.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nQVTest {

using nQVKOR100::tStatus2;

inline nQVULM100::tGUID deviceGUID(u8 n)
{
    return nQVULM100::tGUID(std::array<u8, 16>{0x5C, n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, n});
}

class tRecordingFIFO final : public nQVULM100::tCastableClass<tRecordingFIFO, nQVKOR100::iFIFOPrimitive> {
public:
    void prepareScanSwitchState(nQVKOR100::tSwitchState&, tStatus2& status) noexcept override
    {
        record("prepare", status);
    }
    void loadCommands(const nQVKOR100::tCommandList& commands, u32 continuous, tStatus2& status) noexcept override
    {
        if (!record("load", status)) return;
        std::lock_guard guard(lock_);
        loaded_.assign(commands.begin(), commands.end());
        continuous_ = continuous;
    }
    void start(tStatus2& status) noexcept override
    {
        if (record("start", status)) armed = 1;
    }
    u32 isArmed(tStatus2& status) noexcept override { return record("armed?", status) ? armed.load() : 0; }
    void stop(tStatus2& status) noexcept override
    {
        if (record("stop", status)) armed = 0;
    }
    void waitUntilIdle(u32 limit, tStatus2& status) noexcept override
    {
        record("idle " + std::to_string(limit), status, "idle");
    }
    void endScan(tStatus2& status) noexcept override { record("end", status); }
    u32 hasHardwareFIFO(tStatus2& status) noexcept override { return record("fifo?", status) ? hardwareFIFO : 0; }
    u32 isWaitingForTrigger(tStatus2& status) noexcept override
    {
        u32 look = ++looks_;
        if (!record("waiting?", status)) return 0;
        if (look >= failFrom_) endWith(failCode_, status);
        if (status.isFatal()) return 0;
        return look >= waitingFrom_ ? 1 : waiting.load();
    }
    u32 isDone(tStatus2& status) noexcept override { return record("done?", status) ? done.load() : 0; }
    void softwareTrigger(tStatus2& status) noexcept override { record("trigger", status); }
    void getFIFOSpace(u32&, u32&, u32&, tStatus2& status) noexcept override { record("space", status); }

    // The calls so far, "armed?", "done?" and "waiting?" left out unless asked for.
    std::vector<std::string> calls(bool queries = false) const
    {
        std::lock_guard guard(lock_);
        std::vector<std::string> out;
        for (const std::string& call : log_)
            if (queries || (call != "armed?" && call != "done?" && call != "waiting?" && call != "fifo?"))
                out.push_back(call);
        return out;
    }
    u32 count(const std::string& call) const
    {
        std::lock_guard guard(lock_);
        u32 n = 0;
        for (const std::string& logged : log_) n += logged == call ? 1 : 0;
        return n;
    }
    std::vector<u32> loaded() const
    {
        std::lock_guard guard(lock_);
        return loaded_;
    }
    u32 continuous() const
    {
        std::lock_guard guard(lock_);
        return continuous_;
    }
    void clearCalls()
    {
        std::lock_guard guard(lock_);
        log_.clear();
    }
    // From the look `from` on (counted from now, the first is 1) the sequencer waits for a trigger;
    // from the look `failFrom` on the look fails with the code.
    void waitingFrom(u32 from, u32 failFrom, i32 code)
    {
        waiting = 0;
        looks_ = 0;
        waitingFrom_ = from;
        failFrom_ = failFrom;
        failCode_ = code;
    }
    // The call (by its name) ends with the code from now on; 0 takes it back.
    void failWith(const std::string& call, i32 code)
    {
        std::lock_guard guard(lock_);
        codes_[call] = code;
    }

    std::atomic<u32> armed{0};
    std::atomic<u32> done{0};
    std::atomic<u32> waiting{1};
    u32 hardwareFIFO = 1;

private:
    bool record(const std::string& call, tStatus2& status, const std::string& name = {})
    {
        if (status.isFatal()) return false;
        i32 code = 0;
        {
            std::lock_guard guard(lock_);
            log_.push_back(call);
            auto found = codes_.find(name.empty() ? call : name);
            if (found != codes_.end()) code = found->second;
        }
        endWith(code, status);
        return status.isNotFatal();
    }

    std::atomic<u32> looks_{0};
    std::atomic<u32> waitingFrom_{~0u};
    std::atomic<u32> failFrom_{~0u};
    std::atomic<i32> failCode_{0};
    mutable std::mutex lock_;
    std::vector<std::string> log_;
    std::map<std::string, i32> codes_;
    std::vector<u32> loaded_;
    u32 continuous_ = 0;
};

class tRecordingTiming final : public nQVKOR100::iTimingPrimitive {
public:
    void setTimingInfo(const nQVKOR100::tTimingInfo& timing) noexcept override { timing_ = timing; }
    nQVKOR100::tTimingInfo& getTimingInfoRef(tStatus2&) noexcept override { return timing_; }
    void applyTiming(tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        if (beforeApply) beforeApply();
        applied.push_back(timing_);
    }

    std::vector<nQVKOR100::tTimingInfo> applied;
    // Runs at the start of each apply, on the caller's thread: a test holds an apply there.
    std::function<void()> beforeApply;

private:
    nQVKOR100::tTimingInfo timing_;
};

// A device of the scan tests: a multiplexer com over ch0 to ch3 with the CA1 relays k16 to k19 (bank
// 2) and a close settling time of 5000, named "mux4", whose switch state, FIFO double and timing double sit in the
// registries under the device's GUID until the device goes.
class tScanDevice {
public:
    explicit tScanDevice(u8 n = 1) : guid(deviceGUID(n))
    {
        nQVHost::tTopology device;
        device.topologyName(u"mux4");
        device.channel(u"com");
        for (u32 input = 0; input < 4; ++input) {
            nQVHost::tText channel = nQVHost::numbered(u"ch", input);
            nQVHost::tText relay = relayName(16 + input);
            device.relay(relay, 16 + input);
            device.channel(channel);
            device.connection(u"com", channel).relays(relay);
        }
        device.timing().closeSettling = 5000;  // a CA1 settle word of 5000 - 4000 + 416 = 1416
        device.hardwareStateValid(1);
        device.deviceGUID(guid.bytes());
        tStatus2 status;
        state = loadSwitchState(device, status).release();
        state->initialize(command.get(), &immediate, &moduleStatus, guid, status);
        fifo = new tRecordingFIFO;
        timing = new tRecordingTiming;
        add(nQVKOR100::switchStateRegistry(), state, status);
        add(nQVKOR100::fifoPrimitiveRegistry(), static_cast<nQVKOR100::iFIFOPrimitive*>(fifo), status);
        add(nQVKOR100::timingPrimitiveRegistry(), static_cast<nQVKOR100::iTimingPrimitive*>(timing), status);
        EXPECT_EQ(status.getCode(), 0) << "setting the device up";
    }
    ~tScanDevice()
    {
        nQVKOR100::switchStateRegistry().remove(guid);
        nQVKOR100::fifoPrimitiveRegistry().remove(guid);
        nQVKOR100::timingPrimitiveRegistry().remove(guid);
    }
    tScanDevice(const tScanDevice&) = delete;
    tScanDevice& operator=(const tScanDevice&) = delete;

    // Whether anyone holds the entry of the kind.
    template <class T> static bool taken(nQVKOR100::tPrimitivePool<T>& pool, const nQVULM100::tGUID& guid)
    {
        return isTaken(pool, guid);
    }
    bool anythingTaken() const
    {
        return taken(nQVKOR100::switchStateRegistry(), guid) || taken(nQVKOR100::fifoPrimitiveRegistry(), guid) ||
            taken(nQVKOR100::timingPrimitiveRegistry(), guid);
    }

    nQVULM100::tGUID guid;
    tCallLog log;
    tRecordingImmediate immediate{log};
    tRecordingModuleStatus moduleStatus{log};
    tCommandPtr command = createCommand("nQVKOR100::tCA1Command");
    nQVKOR100::tSwitchState* state = nullptr;  // the registry's
    tRecordingFIFO* fifo = nullptr;  // the registry's
    tRecordingTiming* timing = nullptr;  // the registry's

private:
    template <class T> void add(nQVKOR100::tPrimitivePool<T>& pool, T* object, tStatus2& status)
    {
        pool.add(new nQVKOR100::tPrimitivePoolEntry<T>(guid, object, status), status);
    }
};

// A device in the registries as a configured driver that is not deployed leaves it, for a real
// module: the switch state of the topology (with the command object of the class, the module's own
// status and an immediate-mode double) and the module's FIFO primitive, under the GUID. The entries
// own what they hold until the device goes.
class tRegisteredDevice {
public:
    tRegisteredDevice(const nQVULM100::tGUID& deviceGUID, nQVHost::tTopology topology, const char* commandClass,
        nQVKOR100::iModuleStatus& moduleStatus, nQVKOR100::iFIFOPrimitive* fifo)
        : guid(deviceGUID), command(createCommand(commandClass))
    {
        topology.hardwareStateValid(1);
        topology.deviceGUID(guid.bytes());
        tStatus2 status;
        state = loadSwitchState(topology, status).release();
        state->initialize(command.get(), &immediate, &moduleStatus, guid, status);
        nQVKOR100::switchStateRegistry().add(
            new nQVKOR100::tPrimitivePoolEntry<nQVKOR100::tSwitchState>(guid, state, status), status);
        nQVKOR100::fifoPrimitiveRegistry().add(
            new nQVKOR100::tPrimitivePoolEntry<nQVKOR100::iFIFOPrimitive>(guid, fifo, status), status);
        EXPECT_EQ(status.getCode(), 0) << "registering the device";
    }
    ~tRegisteredDevice()
    {
        nQVKOR100::switchStateRegistry().remove(guid);
        nQVKOR100::fifoPrimitiveRegistry().remove(guid);
    }
    tRegisteredDevice(const tRegisteredDevice&) = delete;
    tRegisteredDevice& operator=(const tRegisteredDevice&) = delete;

    bool anythingTaken() const
    {
        return tScanDevice::taken(nQVKOR100::switchStateRegistry(), guid) ||
            tScanDevice::taken(nQVKOR100::fifoPrimitiveRegistry(), guid);
    }

    nQVULM100::tGUID guid;
    tCallLog log;
    tRecordingImmediate immediate{log};
    tCommandPtr command;
    nQVKOR100::tSwitchState* state = nullptr;  // the registry's
};

// The scan of the tests: com to ch0, wait for a trigger, com to ch1, wait for a trigger.
inline nQVKOR100::tTerminalActions twoStepScan()
{
    return requests({connect(u"com", u"ch0"), request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, 112),
        disconnect(u"com", u"ch0"), connect(u"com", u"ch1"),
        request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, 112)});
}

inline nQVKOR100::tFIFOSettings scanSettings(const tScanDevice& device, u32 continuous = 0)
{
    nQVKOR100::tFIFOSettings settings;
    tStatus2 status;
    settings.setDeviceGUID(device.guid, status);
    settings.setTopologyName(u"MUX4", status);
    settings.setCommandClass("nQVKOR100::tCA1Command", status);
    settings.setTerminalPathActions(twoStepScan(), status);
    settings.setContinuous(continuous, status);
    settings.setMaxScanlistEntryExecuteTime(5000, status);
    settings.setRuntimePrimitiveID(3);
    return settings;
}

// Tests whose threads run on the virtual clock.
class tVirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override { nQVVEK100::nTest::useVirtualClock(true); }
    void TearDown() override { nQVVEK100::nTest::useVirtualClock(false); }

    static void letThreadsRun() { ASSERT_TRUE(nQVVEK100::nTest::waitForParkedThreads()) << "a thread did not park"; }
    static void advance(u64 milliseconds)
    {
        nQVVEK100::nTest::advanceVirtualClock(milliseconds * 1'000'000);
        letThreadsRun();
    }
};

}  // namespace nQVTest
