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

#include <string>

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

    tCarrierDriverBench carrier;
    nQVHost::tTopology topology{nQVHost::tRelayStateKind::kTessel};
    nQVHost::tConfiguration configuration;
    nQVULM100::tObject* object = nullptr;
    nQVKOR100::tTesselDeviceDriver* driver = nullptr;
    std::unique_ptr<nQVHost::tDriverRequests> requests;

private:
    // A record with the card's times (close 300, open 100), power class and highest bank.
    void putCard(u32 slot, const tOptions& options)
    {
        nQVHost::tCardRecord record = nQVHost::tCardRecord::wellFormed(
            nQVTESSEL100::kMakerPCIVendorID, kCardType, 0x00C0FFEE, 3000, 1000, options.banks - 1);
        record.powerClass = options.powerClass;
        carrier.model.chip(slot).present = true;
        nQVHost::writeCardRecord(carrier.model.chip(slot), record);
    }
    void addCard(u32 card) { describeCard(topology, card, banks_, busLines_, onTheBus_, sharing_); }

    std::vector<u32> slots_;
    u32 banks_;
    std::vector<u32> busLines_;
    bool onTheBus_;
    bool sharing_;
};

}  // namespace nQVTest
