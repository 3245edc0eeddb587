// A carrier driver as the resource framework makes one: created by name through the loaded module,
// initialised on a device-tree node whose bus reaches a carrier model, simulated or not, and sent its requests by code.
// Cards go into the model's slots before start; slots without a card have no flash chip. Declare the bench after the
// leak check: it deletes the driver, takes the node away and checks that no bus or window is left.
//
//     tCarrierDriverBench carrier;              // real, on the model
//     carrier.putCard(2);
//     carrier.start(status);
//     carrier.addDevice({carrier.card(2)}, status);
#pragma once

#include "carrier/caps/tCapabilitiesManager.h"
#include "carrier/driver/carrierControlCodes.h"
#include "carrier/driver/tCarrierDriver.h"
#include "carrier/utility/makerIdentity.h"
#include "host/carrier/cardRecord.h"
#include "host/carrier/tCarrierModel.h"
#include "host/requests/tDriverRequests.h"
#include "platform/vek/busControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "platform/vek/timeControl.h"
#include "tests/carrier/utility/recordStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace nQVTest {

// The capability cache keeps its record until unload: a test that counts kernel blocks has it
// made first. Declare it before the leak check.
struct tCarrierCachesWarm {
    tCarrierCachesWarm()
    {
        nQVTESK100::tStatus2 status;
        nQVTESSEL100::tCapabilitiesManager::getCapabilities(nQVTESSEL100::kSupportedCarrierType, status);
    }
};

class tCarrierDriverBench {
public:
    static constexpr u32 kDeviceID = 600;
    static constexpr u32 kCarrierType = 29810;
    static constexpr u64 kGrowable = nQVHost::tDriverRequests::kGrowable;

    struct tOptions {
        bool simulated = false;
        u32 carrierType = kCarrierType;
        bool initialize = true;
        bool noBus = false;
        u32 deviceID = kDeviceID;
        u8 guidTag = 0xC0;
    };

    tCarrierDriverBench() : tCarrierDriverBench(tOptions{}) { }
    explicit tCarrierDriverBench(const tOptions& options) : options_(options)
    {
        namespace nTree = nQVVEK100::nTest;
        nQVVEK100::nTest::useVirtualClock(true);
        for (u32 slot = 1; slot <= nQVHost::tCarrierModel::kSlots; ++slot) model.chip(slot).present = false;
        // A simulated carrier never needs its bus to reach hardware; the model shows what it writes.
        node = nTree::addDevice(options.deviceID, nQVVEK100::kNoDeviceID,
            options.noBus ? nTree::tDeviceBus::kNone : nTree::tDeviceBus::kModel, &model);
        nQVTESK100::tStatus2 status;
        node->setU32Attribute(2, options.carrierType, status);
        node->setU32Attribute(4, 5, status);  // PXI bus
        node->setU32Attribute(10, 10, status);  // PXI slot
        if (options.simulated) node->setFourCCAttribute(nQVVEK100::kDeviceKindAttribute, 0x2073696D, status);
        i32 code = 0;
        nQVULM100::tClass type = nQVULM100::tClass::forName(nQVTESSEL100::tCarrierDriver::kClassName, code);
        object = type.newInstance(code);
        driver = nQVULM100::brokerCast<nQVTESSEL100::tCarrierDriver>(object);
        EXPECT_NE(driver, nullptr);
        requests = std::make_unique<nQVHost::tDriverRequests>(*driver);
        if (options.initialize) {
            requests->initialize(guid(), options.deviceID, status);
            EXPECT_EQ(status.getCode(), 0);
        }
    }
    ~tCarrierDriverBench()
    {
        destroy();
        nQVVEK100::nTest::removeDevice(options_.deviceID);
        nQVVEK100::nTest::useVirtualClock(false);
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u) << "a bus is still held";
        EXPECT_EQ(nQVVEK100::nTest::liveWindows(), 0u) << "a window is still open";
    }
    tCarrierDriverBench(const tCarrierDriverBench&) = delete;
    tCarrierDriverBench& operator=(const tCarrierDriverBench&) = delete;

    void destroy()
    {
        if (object == nullptr) return;
        i32 code = 0;
        object->getClass(code).deleteInstance(object, code);
        object = nullptr;
        driver = nullptr;
    }

    // The device-tree id of the carrier's node.
    u32 deviceID() const { return options_.deviceID; }
    nQVULM100::tGUID guid() const
    {
        return nQVULM100::tGUID(
            std::array<u8, 16>{options_.guidTag, 0xA7, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    }

    // A card of the power class with close time 300 and open time 100, banks 0 to 3.
    void putCard(u32 slot, u32 powerClass = 1, u32 productId = 0x7301)
    {
        nQVHost::tCardRecord record = nQVHost::tCardRecord::wellFormed(nQVTESSEL100::kMakerPCIVendorID, productId);
        record.powerClass = powerClass;
        model.chip(slot).present = true;
        nQVHost::writeCardRecord(model.chip(slot), record);
    }

    // One request; the bytes written to the output block.
    std::vector<u8> send(
        u32 code, const std::optional<tBytes>& input, std::optional<u64> output, nQVTESK100::tStatus2& status)
    {
        std::optional<std::vector<u8>> bytes;
        if (input) bytes = input->bytes();
        return requests->send(code, bytes, output, status);
    }
    // The code of a request with both blocks.
    i32 codeOf(u32 code, const tBytes& input = {})
    {
        nQVTESK100::tStatus2 status;
        send(code, input, kGrowable, status);
        return status.getCode();
    }
    // A request that answers one u32; 0xDEAD when it wrote anything else.
    u32 answer(u32 code, const tBytes& input, nQVTESK100::tStatus2& status)
    {
        std::vector<u8> out = send(code, input, kGrowable, status);
        if (out.size() != 4) return 0xDEAD;
        return static_cast<u32>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }
    u32 slotAnswer(u32 code, u32 slot, nQVTESK100::tStatus2& status)
    {
        return answer(code, tBytes().u32(slot), status);
    }

    // The device records, as request 203009 gives them.
    nQVTESSEL100::tDeviceInfoMap devices()
    {
        nQVTESK100::tStatus2 status;
        std::vector<u8> out = send(nQVTESSEL100::nCarrierControl::kGetDevices, std::nullopt, kGrowable, status);
        EXPECT_EQ(status.getCode(), 0);
        return readRecord<nQVTESSEL100::tDeviceInfoMap>(out);
    }

    // Start with enumeration; the card map that it wrote.
    nQVTESSEL100::tCardInfoMap start(nQVTESK100::tStatus2& status, u32 skipEnumeration = 0)
    {
        std::vector<u8> out =
            send(nQVTESSEL100::nCarrierControl::kStart, tBytes().u32(skipEnumeration), kGrowable, status);
        return out.empty() || status.isFatal() ? nQVTESSEL100::tCardInfoMap()
                                               : readRecord<nQVTESSEL100::tCardInfoMap>(out);
    }
    template <class Record> static Record readRecord(const std::vector<u8>& bytes)
    {
        Record record;
        nQVFENRA100::tParameterBlock block;
        block.load(bytes.data(), bytes.size());
        i32 code = 0;
        record.readExternal(block.getReader(), code);
        EXPECT_EQ(code, 0);
        return record;
    }
    void stop(nQVTESK100::tStatus2& status)
    {
        send(nQVTESSEL100::nCarrierControl::kStop, std::nullopt, std::nullopt, status);
    }

    // A card record as user mode describes it for a device.
    static nQVTESSEL100::tCardInfo card(u32 slot, u32 simulated = 0, i32 powerClass = 1)
    {
        nQVTESSEL100::tCardInfo info;
        info.slot = slot;
        info.simulated = simulated;
        info.productID = 0x7301;
        info.cardCode = 0x00C0FFEE;
        info.enumerated = 1;
        info.present = 1;
        info.powerClass = powerClass;
        return info;
    }
    static nQVTESSEL100::tDeviceInfo device(const std::vector<nQVTESSEL100::tCardInfo>& cards, u8 guidTag = 0xD0)
    {
        nQVTESSEL100::tDeviceInfo info;
        for (const auto& c : cards) info.cards.map().insert(c.slot, c);
        info.deviceType = 0x7301;
        info.guid = nQVTESSEL100::tGUID(std::array<u8, 16>{guidTag, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        info.name = "matrix";
        return info;
    }
    void addDevice(const nQVTESSEL100::tDeviceInfo& info, nQVTESK100::tStatus2& status)
    {
        std::vector<u8> bytes = bytesOf(info);
        requests->send(nQVTESSEL100::nCarrierControl::kAddDevice, bytes, std::nullopt, status);
    }
    void removeDevice(u32 deviceId, nQVTESK100::tStatus2& status)
    {
        send(nQVTESSEL100::nCarrierControl::kRemoveDevice, tBytes().u32(deviceId), std::nullopt, status);
    }
    // The names the marshal serves: its register maps, then its memories.
    std::vector<std::string> marshalled(u32 listCode)
    {
        nQVTESK100::tStatus2 status;
        std::vector<u8> out = send(listCode, std::nullopt, kGrowable, status);
        EXPECT_EQ(status.getCode(), 0);
        std::vector<std::string> names;
        std::string text(out.begin() + (out.size() >= 4 ? 4 : 0), out.end());
        for (size_t at = 0; !text.empty();) {
            size_t tab = text.find('\t', at);
            names.push_back(text.substr(at, tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        return names;
    }

    nQVHost::tCarrierModel model;
    nQVVEK100::iDevice* node = nullptr;
    nQVULM100::tObject* object = nullptr;
    nQVTESSEL100::tCarrierDriver* driver = nullptr;
    std::unique_ptr<nQVHost::tDriverRequests> requests;

private:
    tOptions options_;
};

// Two carriers joined on the expansion bus, started, with a device each: card 2 of the left one
// (device GUID tag 0xA0), card 3 of the right one (0xB0).
struct tLinkedCarrierDrivers {
    tLinkedCarrierDrivers()
    {
        nQVHost::tCarrierModel::join(left.model, 0, right.model, 1);
        // Neither has published an id yet: the right one starts after the left one asked.
        left.model.poke(kPublishedId, nQVTESSEL100::kNoCarrierID);
        right.model.poke(kPublishedId, nQVTESSEL100::kNoCarrierID);
        left.putCard(2);
        right.putCard(3);
        nQVTESK100::tStatus2 status;
        left.start(status);
        right.start(status);
        left.addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(2)}, 0xA0), status);
        right.addDevice(tCarrierDriverBench::device({tCarrierDriverBench::card(3)}, 0xB0), status);
        EXPECT_EQ(status.getCode(), 0);
    }
    // The joined models reach each other: both drivers go before either model.
    ~tLinkedCarrierDrivers()
    {
        left.destroy();
        right.destroy();
    }
    tLinkedCarrierDrivers(const tLinkedCarrierDrivers&) = delete;
    tLinkedCarrierDrivers& operator=(const tLinkedCarrierDrivers&) = delete;

    static constexpr u32 kPublishedId = 0x10;  // the register where a carrier publishes its id
    tCarrierDriverBench left{{.deviceID = 601, .guidTag = 0xC1}};
    tCarrierDriverBench right{{.deviceID = 602, .guidTag = 0xC2}};
};

}  // namespace nQVTest
