// A Tessel device as its callers bring it up: a carrier on the model (or simulated) with cards of
// type 29968 in the given slots, started, the device added, and its driver created by name and
// initialised on the device's node. Card c of the device has relays k<c>_0, k<c>_1, ..., four a
// bank, each joining com<c>_<i> to no<c>_<i>; relay i of card c is numbered (c - 1) << 10 | i.
//
//     tTesselDeviceBench device({2, 4});          // a real device of two cards
//     device.configure(status);
//     device.requests->connect(u"com1_0", u"no1_0", status);
//     device.carrier.model.relayClosed(2, 0, 0);
//
// Declare it after the leak check.
#pragma once

#include "caps/tTesselCapabilitiesManagerGenerated.h"
#include "host/requests/tDriverRequests.h"
#include "host/topology/tTopology.h"
#include "switchDriver/tessel/tTesselDeviceDriver.h"
#include "tests/support/carrierDriverBench.h"
#include "tests/support/registriesWarm.h"

#include <optional>
#include <string>
#include <utility>

namespace nQVTest {

// The carrier's and the card's capability records and the registries' tables stay until unload: a test that counts
// kernel blocks has them made first. Declare it before the leak check.
struct tTesselCachesWarm : tCarrierCachesWarm, tRegistriesWarm {
    tTesselCachesWarm()
    {
        nQVTESK100::tStatus2 status;
        nQVTESSEL100::tTesselCapabilitiesManagerGenerated::getCapabilities(29968, status);
    }
};

class tTesselDeviceBench {
public:
    static constexpr u32 kCardType = 29968;  // close 500, open 300, 50 a relay, settle 184
    static constexpr const char* kCommandClass = "nQVKOR100::tTesselDeviceCommand";
    static inline const nQVULM100::tGUID kGUID{
        std::array<u8, 16>{0x7E, 5, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};

    struct tOptions {
        bool simulated = false;
        bool nonLatching = true;
        u32 powerClass = 1;
        bool initialize = true;
        u32 banks = 1;  // banks of each card, 4 relays each
        std::vector<u32> erasedCards = {};  // slots whose card has an erased record, in no device
        std::vector<u32> otherCards = {};  // slots with a card for another device
        std::vector<u32> busLines = {};  // the analog-bus lines that every relay uses
        bool onTheBus = false;  // the common channels own their relays (describeCard)
        bool sharing = false;
    };

    explicit tTesselDeviceBench(std::vector<u32> slots) : tTesselDeviceBench(std::move(slots), tOptions{}) { }
    tTesselDeviceBench(std::vector<u32> slots, const tOptions& options)
        : carrier(tCarrierDriverBench::tOptions{.simulated = options.simulated}),
          slots_(std::move(slots)),
          banks_(options.banks),
          busLines_(options.busLines),
          onTheBus_(options.onTheBus),
          sharing_(options.sharing)
    {
        nQVTESK100::tStatus2 status;
        if (!options.simulated)
            for (u32 slot : slots_) {
                putCard(slot, options);
                carrier.model.setNonLatching(slot, options.nonLatching);
            }
        for (u32 slot : options.otherCards) putCard(slot, options);
        for (u32 slot : options.erasedCards) {
            carrier.model.chip(slot).present = true;  // a chip that holds nothing
        }
        carrier.start(status);
        EXPECT_EQ(status.getCode(), 0) << "carrier start";
        carrier.addDevice(deviceRecord(slots_, options.simulated), status);
        EXPECT_EQ(status.getCode(), 0) << "adding the device";
        i32 code = 0;
        nQVULM100::tClass type = nQVULM100::tClass::forName(nQVKOR100::tTesselDeviceDriver::kClassName, code);
        object = type.newInstance(code);
        driver = nQVULM100::brokerCast<nQVKOR100::tTesselDeviceDriver>(object);
        EXPECT_NE(driver, nullptr);
        requests = std::make_unique<nQVHost::tDriverRequests>(*driver);
        if (options.initialize) {
            requests->initialize(kGUID, nodeId(), status);
            EXPECT_EQ(status.getCode(), 0) << "initialize";
        }
        topology.nonLatchingSwitch(options.nonLatching ? 1 : 0);
        for (u32 card = 1; card <= slots_.size(); ++card) addCard(card);
        configuration.productID = kCardType;
        configuration.simulated = options.simulated ? 1 : 0;
        configuration.commandClass = kCommandClass;
    }
    ~tTesselDeviceBench() { destroy(); }
    tTesselDeviceBench(const tTesselDeviceBench&) = delete;
    tTesselDeviceBench& operator=(const tTesselDeviceBench&) = delete;

    void destroy()
    {
        if (object == nullptr) return;
        i32 code = 0;
        object->getClass(code).deleteInstance(object, code);
        object = nullptr;
        driver = nullptr;
    }

    // The record of a device of the card type in the slots, as user mode adds it to the carrier.
    static nQVTESSEL100::tDeviceInfo deviceRecord(const std::vector<u32>& slots, bool simulated = false)
    {
        std::vector<nQVTESSEL100::tCardInfo> cards;
        for (u32 slot : slots) {
            nQVTESSEL100::tCardInfo card = tCarrierDriverBench::card(slot, simulated ? 1 : 0, 1);
            card.productID = kCardType;
            cards.push_back(card);
        }
        nQVTESSEL100::tDeviceInfo device = tCarrierDriverBench::device(cards);
        device.deviceType = kCardType;
        return device;
    }

    // The device-tree id of the device's node.
    u32 nodeId() const
    {
        auto children = nQVVEK100::nTest::childrenOf(tCarrierDriverBench::kDeviceID);
        EXPECT_FALSE(children.empty());
        return children.empty() ? nQVVEK100::kNoDeviceID : children.back()->getDeviceID();
    }

    static nQVHost::tText name(const char* prefix, u32 card, u32 relay)
    {
        std::string text = prefix + std::to_string(card) + "_" + std::to_string(relay);
        return nQVHost::tText(text.begin(), text.end());
    }
    static nQVHost::tText relay(u32 card, u32 relay) { return name("k", card, relay); }
    static nQVHost::tText common(u32 card, u32 relay) { return name("com", card, relay); }
    static nQVHost::tText contact(u32 card, u32 relay) { return name("no", card, relay); }

    // Card n's relays, channels and connections in a topology.
    // With `onTheBus`, each common channel has its relay as its own, the relay that puts it on the
    // analog bus (shared when `sharing`), so that a blocked route names its lines.
    static void describeCard(nQVHost::tTopology& into, u32 card, u32 banks, const std::vector<u32>& lines,
        bool onTheBus = false, bool sharing = false)
    {
        for (u32 i = 0; i < 4 * banks; ++i) {
            nQVHost::tChannel& channel = into.channel(common(card, i));
            if (onTheBus) channel.relays({relay(card, i)}).analogBusSharing(sharing ? 1 : 0);
            into.channel(contact(card, i));
            into.relay(relay(card, i), (card - 1) << 10 | i).lines(lines);
            into.connection(common(card, i), contact(card, i)).relays(relay(card, i));
        }
    }

    void configure(nQVTESK100::tStatus2& status) { requests->configure(configuration, topology, status); }
    void connect(u32 card, u32 relay, nQVTESK100::tStatus2& status)
    {
        requests->connect(common(card, relay), contact(card, relay), status);
    }
    void disconnect(u32 card, u32 relay, nQVTESK100::tStatus2& status)
    {
        requests->disconnect(common(card, relay), contact(card, relay), status);
    }
    // Whether the modelled relay i of card n (1-based) is closed.
    bool closed(u32 card, u32 relay) const
    {
        return carrier.model.relayClosed(slots_.at(card - 1), relay / 4, relay % 4);
    }
    u32 slotOf(u32 card) const { return slots_.at(card - 1); }
    // The thread that the device's first card is routed to, as the model sees it.
    u32 thread() const { return carrier.model.routing(slots_.at(0)).thread; }
    const std::vector<u32>& executedWords() const { return carrier.model.executedWords(thread()); }
    bool threadRunning() const { return carrier.model.threadRunning(thread()); }
    // The power that the card's slot holds, as the carrier reports it.
    u32 slotPower(u32 card)
    {
        nQVTESK100::tStatus2 status;
        u32 usage = carrier.slotAnswer(nQVTESSEL100::nCarrierControl::kGetSlotPowerUsage, slotOf(card), status);
        EXPECT_EQ(status.getCode(), 0);
        return usage;
    }
    // Closes (or opens) relays first to end - 1 of a card in one relay-action request.
    void moveRelays(u32 card, u32 first, u32 end, bool close, nQVTESK100::tStatus2& status)
    {
        std::vector<nQVHost::tRelayRequest> actions;
        for (u32 i = first; i < end; ++i)
            actions.push_back(
                {close ? nQVHost::nActionType::kCloseRelay : nQVHost::nActionType::kOpenRelay, relay(card, i)});
        requests->executeRelayActions(actions, status);
    }

    // A card of this type in a slot of the model, with a record of its times (close 300, open 100),
    // power class and highest bank.
    static void plugCard(nQVHost::tCarrierModel& model, u32 slot, u32 powerClass = 1, u32 banks = 1)
    {
        nQVHost::tCardRecord record = nQVHost::tCardRecord::wellFormed(
            nQVTESSEL100::kMakerPCIVendorID, kCardType, 0x00C0FFEE, 3000, 1000, banks - 1);
        record.powerClass = powerClass;
        model.chip(slot).present = true;
        nQVHost::writeCardRecord(model.chip(slot), record);
    }

    tCarrierDriverBench carrier;
    nQVHost::tTopology topology{nQVHost::tRelayStateKind::kTessel};
    nQVHost::tConfiguration configuration;
    nQVULM100::tObject* object = nullptr;
    nQVKOR100::tTesselDeviceDriver* driver = nullptr;
    std::unique_ptr<nQVHost::tDriverRequests> requests;

private:
    void putCard(u32 slot, const tOptions& options)
    {
        plugCard(carrier.model, slot, options.powerClass, options.banks);
    }
    void addCard(u32 card) { describeCard(topology, card, banks_, busLines_, onTheBus_, sharing_); }

    std::vector<u32> slots_;
    u32 banks_;
    std::vector<u32> busLines_;
    bool onTheBus_;
    bool sharing_;
};

// A device of one card of type 29968 on a carrier that holds the card and has started: the device
// is added to the carrier, and its driver created by name, initialised on the device's node and
// configured with the card's topology (tTesselDeviceBench::describeCard). Declare it after the
// carrier's bench, or destroy it first.
class tTesselDriverOn {
public:
    struct tOptions {
        u8 deviceTag = 0xE5;  // the device's GUID, the owner of its analog-bus claims
        u8 driverTag = 0x7F;  // the driver's GUID, under which the registries keep its state
        std::vector<u32> busLines = {};
        bool onTheBus = false;
        bool sharing = false;
        bool stateKnown = false;  // the hardware holds the recorded state: no request begins with a reset
    };

    tTesselDriverOn(tCarrierDriverBench& carrier, u32 slot, const tOptions& options) : carrier_(carrier), slot_(slot)
    {
        nQVTESK100::tStatus2 status;
        nQVTESSEL100::tCardInfo card = tCarrierDriverBench::card(slot);
        card.productID = tTesselDeviceBench::kCardType;
        nQVTESSEL100::tDeviceInfo info = tCarrierDriverBench::device({card}, options.deviceTag);
        info.deviceType = tTesselDeviceBench::kCardType;
        carrier.addDevice(info, status);
        i32 code = 0;
        object = nQVULM100::tClass::forName(nQVKOR100::tTesselDeviceDriver::kClassName, code).newInstance(code);
        requests =
            std::make_unique<nQVHost::tDriverRequests>(*nQVULM100::brokerCast<nQVKOR100::tTesselDeviceDriver>(object));
        auto children = nQVVEK100::nTest::childrenOf(carrier.deviceID());
        EXPECT_FALSE(children.empty());
        if (!children.empty()) requests->initialize(guid(options.driverTag), children.back()->getDeviceID(), status);
        topology.nonLatchingSwitch(1);
        topology.hardwareStateValid(options.stateKnown ? 1 : 0);
        tTesselDeviceBench::describeCard(topology, 1, 1, options.busLines, options.onTheBus, options.sharing);
        nQVHost::tConfiguration configuration;
        configuration.productID = tTesselDeviceBench::kCardType;
        configuration.simulated = 0;
        configuration.commandClass = tTesselDeviceBench::kCommandClass;
        requests->configure(configuration, topology, status);
        EXPECT_EQ(status.getCode(), 0) << "bringing up the device of slot " << slot;
    }
    ~tTesselDriverOn() { destroy(); }
    tTesselDriverOn(const tTesselDriverOn&) = delete;
    tTesselDriverOn& operator=(const tTesselDriverOn&) = delete;

    void destroy()
    {
        if (object == nullptr) return;
        i32 code = 0;
        object->getClass(code).deleteInstance(object, code);
        object = nullptr;
    }
    static nQVULM100::tGUID guid(u8 tag)
    {
        return nQVULM100::tGUID(std::array<u8, 16>{tag, 5, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    }

    // Joins com1_<relay> to no1_<relay>, or parts them.
    void connect(u32 relay, nQVTESK100::tStatus2& status)
    {
        requests->connect(tTesselDeviceBench::common(1, relay), tTesselDeviceBench::contact(1, relay), status);
    }
    void disconnect(u32 relay, nQVTESK100::tStatus2& status)
    {
        requests->disconnect(tTesselDeviceBench::common(1, relay), tTesselDeviceBench::contact(1, relay), status);
    }
    // The modelled relay of the card, and the words that the card's thread ran.
    bool closed(u32 relay) const { return carrier_.model.relayClosed(slot_, relay / 4, relay % 4); }
    u64 wordsRun() const { return carrier_.model.executedWords(carrier_.model.routing(slot_).thread).size(); }

    nQVULM100::tObject* object = nullptr;
    std::unique_ptr<nQVHost::tDriverRequests> requests;
    nQVHost::tTopology topology{nQVHost::tRelayStateKind::kTessel};

private:
    tCarrierDriverBench& carrier_;
    u32 slot_;
};

// Two carriers joined on the expansion bus, started, each with a card of type 29968 (slot 2 of the
// left one, slot 3 of the right one) and a Tessel device on it (device tags 0xA0 and 0xB0). The
// devices' common channels own their relays, which use the lines of their side, and the words of a
// request are only its own.
struct tLinkedTesselDevices {
    struct tSide {
        std::vector<u32> busLines = {3};
        bool sharing = false;
    };

    tLinkedTesselDevices() : tLinkedTesselDevices(tSide{}, tSide{}) { }
    tLinkedTesselDevices(const tSide& leftSide, const tSide& rightSide)
    {
        nQVHost::tCarrierModel::join(left.model, 0, right.model, 1);
        // Neither has published an id yet: the right one starts after the left one asked.
        left.model.poke(tLinkedCarrierDrivers::kPublishedId, nQVTESSEL100::kNoCarrierID);
        right.model.poke(tLinkedCarrierDrivers::kPublishedId, nQVTESSEL100::kNoCarrierID);
        for (auto [bench, slot] : {std::pair{&left, kLeftSlot}, std::pair{&right, kRightSlot}}) {
            tTesselDeviceBench::plugCard(bench->model, slot);
            bench->model.setNonLatching(slot, true);
        }
        nQVTESK100::tStatus2 status;
        left.start(status);
        right.start(status);
        EXPECT_EQ(status.getCode(), 0) << "starting the carriers";
        leftDevice.emplace(left, kLeftSlot,
            tTesselDriverOn::tOptions{.deviceTag = 0xA0,
                .driverTag = 0x7A,
                .busLines = leftSide.busLines,
                .onTheBus = true,
                .sharing = leftSide.sharing,
                .stateKnown = true});
        rightDevice.emplace(right, kRightSlot,
            tTesselDriverOn::tOptions{.deviceTag = 0xB0,
                .driverTag = 0x7B,
                .busLines = rightSide.busLines,
                .onTheBus = true,
                .sharing = rightSide.sharing,
                .stateKnown = true});
    }
    // The joined models reach each other: the drivers go before either model.
    ~tLinkedTesselDevices()
    {
        leftDevice.reset();
        rightDevice.reset();
        left.destroy();
        right.destroy();
    }
    tLinkedTesselDevices(const tLinkedTesselDevices&) = delete;
    tLinkedTesselDevices& operator=(const tLinkedTesselDevices&) = delete;

    static constexpr u32 kLeftSlot = 2;
    static constexpr u32 kRightSlot = 3;
    tCarrierDriverBench left{{.deviceID = 601, .guidTag = 0xC1}};
    tCarrierDriverBench right{{.deviceID = 602, .guidTag = 0xC2}};
    std::optional<tTesselDriverOn> leftDevice;
    std::optional<tTesselDriverOn> rightDevice;
};

}  // namespace nQVTest
