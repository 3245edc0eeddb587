// The whole life of a carrier with Tessel devices, linked to a second carrier, under faults: every
// allocation failing in turn, and the board reading all ones or staying busy from each of its
// accesses on. Whatever fails, each request reports an error or did its whole work, ends in bounded
// virtual time, and after the unload nothing is held.
#include "registry/registries.h"
#include "tests/faults/hardwareFaults.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"
#include "tests/support/tesselDeviceBench.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

using namespace nQVTest;
using namespace nQVTESSEL100::nCarrierControl;
using nQVHost::tCarrierModel;
using nQVTESK100::tStatus2;
using tDevice = tTesselDeviceBench;

// The left carrier holds two devices of one card each: a latching card in slot 2 whose relays use
// analog-bus line 1, and a non-latching card in slot 3 on line 2. The right carrier's device is its
// card in slot 4. A device's id is its card's slot.
constexpr u32 kLeftCarrier = 601;
constexpr u32 kRightCarrier = 602;
constexpr u32 kRightSlot = 4;
constexpr u32 kPresetCount = 40;
constexpr u32 kNodeDeviceIdAttribute = 10;  // u32, on a device's node

// The longest wait of a carrier's requests is the slot operation timeout, 500 ms a slot for six
// slots, that bounds each flash operation and the relay-count logic. A start may run one such wait
// for each of the six slots, and shorter ones: seven of them, 21 s, the bound of every sweep.
static_assert(kRequestBoundNs == 7 * 3000 * 1'000'000ull);

std::set<u32> slotsOf(const nQVTESSEL100::tCardInfoMap& cards)
{
    std::set<u32> slots;
    for (const auto& entry : cards.map()) slots.insert(entry.key);
    return slots;
}

// Looks at what a failure left with requests of its own, which no injected failure reaches.
template <class F> void unfailing(F&& look)
{
    nQVVEK100::nTest::pauseAllocationFailures(true);
    look();
    nQVVEK100::nTest::pauseAllocationFailures(false);
}

// One request with a status of its own, which must end within the bound; with `faultless` it must
// succeed.
template <class F> void step(const char* what, bool faultless, F&& request)
{
    u64 before = nQVVEK100::nTest::virtualNowNs();
    tStatus2 status;
    request(status);
    EXPECT_LE(nQVVEK100::nTest::virtualNowNs() - before, kRequestBoundNs) << what;
    EXPECT_TRUE(!faultless || status.getCode() == 0) << what << ": " << status.getCode();
}

// A Tessel device of one card on the left carrier, and its driver once created.
struct tLeftDevice {
    tLeftDevice(u32 cardSlot, bool cardLatching, u32 busLine, u8 tag)
        : slot(cardSlot), latching(cardLatching), line(busLine), guid(tagged(tag))
    {
        topology.nonLatchingSwitch(latching ? 0 : 1);
        tDevice::describeCard(topology, 1, 1, {line});
        configuration.productID = tDevice::kCardType;
        configuration.simulated = 0;
        configuration.commandClass = tDevice::kCommandClass;
    }

    static nQVULM100::tGUID tagged(u8 tag)
    {
        return nQVULM100::tGUID(std::array<u8, 16>{tag, 5, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    }

    nQVTESSEL100::tDeviceInfo info() const
    {
        nQVTESSEL100::tCardInfo card = tCarrierDriverBench::card(slot);
        card.productID = tDevice::kCardType;
        nQVTESSEL100::tDeviceInfo device = tCarrierDriverBench::device({card}, static_cast<u8>(0xD0 + slot));
        device.deviceType = tDevice::kCardType;
        return device;
    }

    // The device-tree node that the carrier made for the device: the child with its slot.
    std::optional<u32> node() const
    {
        for (nQVVEK100::iDevice* child : nQVVEK100::nTest::childrenOf(kLeftCarrier)) {
            tStatus2 status;
            if (child->getU32Attribute(kNodeDeviceIdAttribute, status) == slot) return child->getDeviceID();
        }
        return std::nullopt;
    }

    void create(tStatus2& status)
    {
        i32 code = 0;
        nQVULM100::tClass type = nQVULM100::tClass::forName(nQVKOR100::tTesselDeviceDriver::kClassName, code);
        object = type.newInstance(code);
        if (object == nullptr) {
            EXPECT_LT(code, 0);
            status.setCode(code, "test", __FILE__, __LINE__);
            return;
        }
        driver = nQVULM100::brokerCast<nQVKOR100::tTesselDeviceDriver>(object);
        ASSERT_NE(driver, nullptr);
        requests.emplace(*driver);
        std::optional<u32> id = node();
        if (id) requests->initialize(guid, *id, status);
    }

    void destroy()
    {
        if (object == nullptr) return;
        requests.reset();
        i32 code = 0;
        object->getClass(code).deleteInstance(object, code);
        object = nullptr;
        driver = nullptr;
    }

    // True when no registry holds an entry of the driver.
    bool nothingRegistered() const
    {
        using namespace nQVKOR100;
        return switchStateRegistry().peek(guid) == nullptr && fifoPrimitiveRegistry().peek(guid) == nullptr &&
            timingPrimitiveRegistry().peek(guid) == nullptr && moduleStatusRegistry().peek(guid) == nullptr &&
            immediateModePrimitiveRegistry().peek(guid) == nullptr && relayCountRegistry().peek(guid) == nullptr &&
            readHWRelayStateRegistry().peek(guid) == nullptr;
    }

    u32 slot;
    bool latching;
    u32 line;
    nQVULM100::tGUID guid;
    nQVHost::tTopology topology{nQVHost::tRelayStateKind::kTessel};
    nQVHost::tConfiguration configuration;
    nQVULM100::tObject* object = nullptr;
    nQVKOR100::tTesselDeviceDriver* driver = nullptr;
    std::optional<nQVHost::tDriverRequests> requests;
};

class tCarrierLife {
public:
    tCarrierLife()
    {
        left.emplace(tCarrierDriverBench::tOptions{.initialize = false, .deviceID = kLeftCarrier, .guidTag = 0xC1});
        right.emplace(tCarrierDriverBench::tOptions{.deviceID = kRightCarrier, .guidTag = 0xC2});
        tCarrierModel::join(left->model, 0, right->model, 1);
        // The right carrier starts first and finds no id published on the left.
        left->model.poke(tLinkedCarrierDrivers::kPublishedId, nQVTESSEL100::kNoCarrierID);
        for (const tLeftDevice& device : devices) putCard(device);
        right->putCard(kRightSlot);
        tStatus2 status;
        right->start(status, 1);  // its card is never read: the right carrier only holds lines
        right->addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(kRightSlot)}, 0xB0), status);
        EXPECT_EQ(status.getCode(), 0);
    }

    tCarrierModel& model() { return left->model; }
    // Every request must succeed.
    bool faultless = false;

    // The whole life, up to the benches' end and the unload.
    void live()
    {
        request(
            "initialize", [&](tStatus2& status) { left->requests->initialize(left->guid(), kLeftCarrier, status); });
        bool started = startAndCheck(true);
        for (tLeftDevice& device : devices)
            request("add", [&](tStatus2& status) {
                std::vector<u8> record;
                unfailing([&] { record = bytesOf(device.info()); });
                left->requests->send(kAddDevice, record, std::nullopt, status);
                if (status.getCode() == 0) {
                    EXPECT_TRUE(device.node());
                }
            });
        for (tLeftDevice& device : devices) request("create", [&](tStatus2& status) { device.create(status); });
        for (tLeftDevice& device : devices)
            request("configure", [&](tStatus2& status) {
                if (device.requests) device.requests->configure(device.configuration, device.topology, status);
            });
        for (tLeftDevice& device : devices) connect(device, 0, true);
        countRelays(devices[0]);
        for (tLeftDevice& device : devices) connect(device, 0, false);
        bool removed = true;
        for (tLeftDevice& device : devices)
            request("remove", [&](tStatus2& status) {
                left->removeDevice(device.slot, status);
                removed = removed && status.getCode() == 0;
                if (status.getCode() == 0) {
                    EXPECT_FALSE(device.node());
                }
            });
        unfailing([&] {
            // A carrier that never joined leaves the pool unusable: lines are asked of a started one.
            if (!started || !removed) return;
            EXPECT_EQ(lendableThreads(), tCarrierModel::kThreads);
            for (const tLeftDevice& device : devices) EXPECT_TRUE(lineFreeForTheRight(device.line)) << device.line;
        });
        request("stop", [&](tStatus2& status) { left->stop(status); });
        // Reading a card's sector is most of a life's cost: the second start takes the cards as they are.
        startAndCheck(false);
        request("destroy", [&](tStatus2&) {
            for (tLeftDevice& device : devices) device.destroy();
            left->destroy();
        });
        EXPECT_TRUE(nQVVEK100::nTest::childrenOf(kLeftCarrier).empty()) << "a device node is left";
        // A board that reads all ones takes no write, and so no stop.
        for (u32 thread = 0; thread < tCarrierModel::kThreads && !model().allOnes(); ++thread)
            EXPECT_FALSE(model().threadRunning(thread)) << thread;
        for (const tLeftDevice& device : devices) EXPECT_TRUE(device.nothingRegistered()) << device.slot;
        if (onEnd) onEnd(model());
        unfailing([&] {
            right->destroy();
            left.reset();
            right.reset();
        });
        testModule().unload();
    }
    // Sees the left board as the life left it.
    std::function<void(const tCarrierModel&)> onEnd;

private:
    template <class F> void request(const char* what, F&& work) { step(what, faultless, work); }

    void putCard(const tLeftDevice& device)
    {
        nQVHost::tCardRecord record = nQVHost::tCardRecord::wellFormed(
            nQVTESSEL100::kMakerPCIVendorID, tDevice::kCardType, 0x00C0FFEE, 3000, 1000, 0);
        model().chip(device.slot).present = true;
        nQVHost::writeCardRecord(model().chip(device.slot), record);
        model().setNonLatching(device.slot, !device.latching);
    }

    bool startAndCheck(bool enumerating)
    {
        bool started = false;
        request("start", [&](tStatus2& status) {
            std::vector<u8> out =
                left->send(kStart, tBytes().u32(enumerating ? 0 : 1), tCarrierDriverBench::kGrowable, status);
            started = status.getCode() == 0;
            if (started && enumerating)
                unfailing([&] {
                    auto cards = tCarrierDriverBench::readRecord<nQVTESSEL100::tCardInfoMap>(out);
                    EXPECT_EQ(slotsOf(cards), (std::set<u32>{devices[0].slot, devices[1].slot}));
                });
        });
        return started;
    }

    // A connect that reports success closed the relay and holds its line against the other carrier;
    // a disconnect that does opened it.
    void connect(tLeftDevice& device, u32 relay, bool close)
    {
        request(close ? "connect" : "disconnect", [&](tStatus2& status) {
            if (!device.requests) return;
            if (close)
                device.requests->connect(tDevice::common(1, relay), tDevice::contact(1, relay), status);
            else
                device.requests->disconnect(tDevice::common(1, relay), tDevice::contact(1, relay), status);
            if (status.getCode() != 0) return;
            // A board that reads all ones drops the words; a connect reads nothing back, and the
            // loss shows at the next wait on the thread.
            if (model().allOnes()) return;
            // A busy board keeps the words that it took in its thread.
            if (model().failed()) {
                EXPECT_TRUE(model().relayClosed(device.slot, 0, relay) == close || wordsQueued()) << device.slot;
                return;
            }
            EXPECT_EQ(model().relayClosed(device.slot, 0, relay), close) << device.slot;
            if (close) unfailing([&] { EXPECT_FALSE(lineFreeForTheRight(device.line)) << device.line; });
        });
    }

    // The counts read are the card's own, and a preset reaches the card.
    void countRelays(tLeftDevice& device)
    {
        request("count", [&](tStatus2& status) {
            if (!device.requests) return;
            auto counts = device.requests->relayCounts({tDevice::relay(1, 0), tDevice::relay(1, 1)}, status);
            if (status.getCode() != 0) return;
            ASSERT_EQ(counts.size(), 2u);
            // A board that reads all ones counts as it reads.
            for (u32 k = 0; k < 2; ++k)
                if (!model().allOnes() || counts[k].count != 0xFFFFFFFF) {
                    EXPECT_EQ(counts[k].count, model().ramWord(device.slot, k)) << k;
                }
        });
        request("preset", [&](tStatus2& status) {
            if (!device.requests) return;
            device.requests->setForName(1028, tDevice::relay(1, 1), kPresetCount, status);
            if (status.getCode() == 0) {
                EXPECT_EQ(model().ramWord(device.slot, 1), kPresetCount);
            }
        });
    }

    bool wordsQueued() const
    {
        for (u32 thread = 0; thread < tCarrierModel::kThreads; ++thread)
            if (!left->model.queuedWords(thread).empty()) return true;
        return false;
    }

    // The threads that the carrier's pool lends, given back at once.
    u64 lendableThreads()
    {
        auto& services = static_cast<nQVTESSEL100::iTesselCarrierServices&>(*left->driver);
        std::vector<nQVTESSEL100::tCommandFIFOPrimitive*> lent;
        tStatus2 status;
        while (lent.size() <= tCarrierModel::kThreads) {
            nQVTESSEL100::tCommandFIFOPrimitive* fifo = services.acquireCommandFIFO(status);
            if (fifo == nullptr) break;
            lent.push_back(fifo);
        }
        EXPECT_EQ(status.getCode(), -235416);  // none left
        tStatus2 released;
        for (auto* fifo : lent) services.releaseCommandFIFO(fifo, released);
        EXPECT_EQ(released.getCode(), 0);
        return lent.size();
    }

    bool lineFreeForTheRight(u32 line)
    {
        tStatus2 status;
        u32 answer = right->answer(kQueryLine, tBytes().u32(kRightSlot).u32(line).u32(1), status);
        EXPECT_EQ(status.getCode(), 0);
        return answer == 1;
    }

    std::optional<tCarrierDriverBench> left;
    std::optional<tCarrierDriverBench> right;
    std::array<tLeftDevice, 2> devices{tLeftDevice(2, true, 1, 0x7E), tLeftDevice(3, false, 2, 0x7F)};
};

// One life from a module load to its unload; `fail` starts the faults just before it.
template <class F> void liveOnce(F&& fail)
{
    tLeakCheck leaks;
    ASSERT_EQ(testModule().load(), 0);
    tCarrierLife life;
    fail(life);
    life.live();
}

TEST(CarrierLife, WithoutFaultsEveryRequestSucceeds)
{
    tModuleUnloaded unloaded;
    liveOnce([](tCarrierLife& life) { life.faultless = true; });
}

// Whatever allocation fails (and, with `andAllLater`, every one after it), each request gives an
// error or did its whole work, and after the unload nothing is held.
u64 sweepTheLifesAllocations(bool andAllLater)
{
    tModuleUnloaded unloaded;
    return sweepAllocations(
        [&](const tFaultPoint& point) { liveOnce([&](tCarrierLife&) { point.arm(); }); }, andAllLater);
}

TEST(CarrierLife, EachFailedAllocationGivesAnErrorOrTheWholeResultAndLeavesNothing)
{
    u64 points = sweepTheLifesAllocations(false);
    RecordProperty("allocationPoints", std::to_string(points));
    EXPECT_GT(points, 800u);
}

TEST(CarrierLife, AllAllocationsFailingFromAnyOnGiveErrorsAndLeaveNothing)
{
    u64 points = sweepTheLifesAllocations(true);
    RecordProperty("allocationPoints", std::to_string(points));
    EXPECT_GT(points, 400u);
}

// The accesses at which the board starts to fail: all of a faultless life's accesses, but of each
// run of flash commands, which repeat one pattern byte after byte, only its first and last few.

std::vector<u64> failurePoints()
{
    std::vector<tCarrierModel::tAccess> log;
    liveOnce([&](tCarrierLife& life) {
        life.faultless = true;
        life.onEnd = [&log, from = life.model().accesses().size()](const tCarrierModel& model) {
            log.assign(model.accesses().begin() + static_cast<long>(from), model.accesses().end());
        };
    });
    constexpr u64 kKept = 8;
    auto isFlash = [&](u64 i) { return i < log.size() && (log[i].address == 0x84 || log[i].address == 0x88); };
    std::vector<u64> points;
    u64 runStart = 0;
    u64 runEnd = 0;
    for (u64 i = 0; i < log.size(); ++i) {
        if (isFlash(i) && i >= runEnd) {
            runStart = i;
            for (runEnd = i; isFlash(runEnd); ++runEnd) { }
        }
        if (!isFlash(i) || i - runStart < kKept || runEnd - i <= kKept / 2) points.push_back(i + 1);
    }
    return points;
}

// Each request ends within the bound and gives an error or the right result; no thread, line or
// session of the pool stays taken, and after the unload nothing is held.
u64 sweepTheLifesAccesses(const nQVHost::tFaults& faults)
{
    tModuleUnloaded unloaded;
    tSweepClock clock;
    const std::vector<u64> points = failurePoints();
    return sweepAccesses([&](u64 n) {
        if (n > points.size()) return false;
        bool reached = false;
        liveOnce([&](tCarrierLife& life) {
            life.model().failFrom(points[n - 1], faults);
            life.onEnd = [&](const tCarrierModel& model) { reached = model.failed(); };
        });
        EXPECT_TRUE(reached) << n;
        return true;
    });
}

TEST(CarrierLife, ABoardThatReadsAllOnesFromAnyAccessOnGivesErrorsInBoundedTime)
{
    u64 points = sweepTheLifesAccesses({.readsAllOnes = true});
    RecordProperty("accessPoints", std::to_string(points));
    EXPECT_GT(points, 200u);
}

TEST(CarrierLife, ABoardThatStaysBusyFromAnyAccessOnGivesErrorsInBoundedTime)
{
    u64 points = sweepTheLifesAccesses({.staysBusy = true});
    RecordProperty("accessPoints", std::to_string(points));
    EXPECT_GT(points, 200u);
}

}  // namespace
