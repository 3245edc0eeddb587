#include "carrier/utility/tDeviceObjectManager.h"

#include "carrier/utility/makerIdentity.h"
#include "lib/registers/textRoutines.h"
#include "lib/utils/nVekTree.h"
#include "status/tStatus.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;
using nQVVEK100::iDevice;

namespace {

// Attributes of the carrier's node.
constexpr u32 kCarrierProductNumberAttribute = 2;  // u32
constexpr u32 kPXIBusAttribute = 4;  // u32
constexpr u32 kCarrierIdAttribute = 5;  // u32, written by the carrier driver
constexpr u32 kPXISlotAttribute = 10;  // u32

// Attributes of a device's node. Four-character codes read from the most significant byte down.
constexpr u32 kFamilyAttribute = 0;  // four-character
constexpr u32 kFamily = 0x7A657068;  // 'zeph'
constexpr u32 kPersonalityAttribute = 1;  // four-character
constexpr u32 kPersonality = 0x70657273;  // 'pers'
constexpr u32 kSimulatedAttribute = nQVVEK100::kDeviceKindAttribute;  // four-character ' sim'
constexpr u32 kVendorAttribute = 1;  // u32
constexpr u32 kCardCodeAttribute = 3;  // u32
constexpr u32 kCarrierIdAgainAttribute = 9;  // u32
constexpr u32 kDeviceNameAttribute = 6;  // string
constexpr u32 kMakerAttribute = 7;  // string
constexpr u32 kHardwareIDAttribute = 1;  // byte vector

// Appends a name and a value printed as "%X" to the text; stops at the first error.
void appendField(nQVVEK100::tNString& text, const char* name, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    char digits[9];
    snprintfTerminated(digits, sizeof digits, "%X", value);
    if (failedToGrow(text, status)) return;
    text.append(name);
    if (!failedToGrow(text, status)) text.append(digits);
    failedToGrow(text, status);
}

// The text as bytes without a terminator, in a vector that starts with room for one byte and
// doubles as it fills.
bool copyBytes(const nQVVEK100::tNString& text, nQVVEK100::tVector<u8>& bytes) noexcept
{
    if (!bytes.reserve(1)) return false;
    for (char c : text.str()) {
        if (bytes.size() == bytes.capacity() && !bytes.reserve(2 * bytes.capacity())) return false;
        bytes.pushBack(static_cast<u8>(c));
    }
    return true;
}

}  // namespace

void tDeviceObjectManager::initialize(iDevice& carrier, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (!nodes_.empty()) return setError(status, kStatusCarrierRefused);
    carrier_ = &carrier;
    carrierId_ = carrier.getU32Attribute(kCarrierIdAttribute, status);
    pxiBus_ = carrier.getU32Attribute(kPXIBusAttribute, status);
    pxiSlot_ = carrier.getU32Attribute(kPXISlotAttribute, status);
    carrierProductNumber_ = carrier.getU32Attribute(kCarrierProductNumberAttribute, status);
}

iDevice* tDeviceObjectManager::findNode(u32 deviceId) const noexcept
{
    iDevice* const* node = nodes_.find(deviceId);
    return node == nullptr ? nullptr : *node;
}

void tDeviceObjectManager::createDevice(const tDeviceInfo& device, tStatus2& status) noexcept
{
    u32 deviceId = device.getDeviceId(status);
    if (status.isFatal()) return;
    if (nodes_.find(deviceId) != nullptr) return setError(status, kStatusSlotInUse);
    if (device.guid.isNull()) return setError(status, kStatusCarrierRefused);
    // Before initialize there is no carrier device to put the node under.
    if (carrier_ == nullptr) return setError(status, kStatusCarrierRefused);
    nQVVEK100::iDeviceTree& tree = nQVVEK100::iDeviceTree::getDeviceTree();
    iDevice* node = tree.allocateDevice();
    if (node == nullptr) return setOutOfMemory(status);

    describe(*node, device, status);
    // Attaching is asked for also after a failed description, as the tree expects.
    i32 attach = 0;
    tree.attachDevice(node, carrier_, attach);
    takeBrokerCode(attach, status);
    if (status.isNotFatal() && (nodes_.insert(deviceId, node) == nullptr || nodes_.failed())) {
        nodes_.erase(deviceId);
        nodes_.clearFailed();
        setOutOfMemory(status);
    }
    if (status.isNotFatal()) return;
    // A node that is not recorded would stay in the tree for ever: take it out and release it.
    if (attach == 0) {
        i32 detach = 0;
        tree.detachDevice(node, detach);
    }
    tree.releaseDevice(node);
}

void tDeviceObjectManager::describe(iDevice& node, const tDeviceInfo& device, tStatus2& status) const noexcept
{
    node.setFourCCAttribute(kFamilyAttribute, kFamily, status);
    node.setFourCCAttribute(kPersonalityAttribute, kPersonality, status);
    node.setU32Attribute(kDeviceCarrierIdAttribute, carrierId_, status);
    node.setU32Attribute(kVendorAttribute, kMakerPCIVendorID, status);
    node.setStringAttribute(kMakerAttribute, kMakerName, status);
    node.setU32Attribute(kDeviceTypeAttribute, device.getDeviceType(status), status);
    const tCardInfo& first = device.getFirstCard(status);
    if (status.isFatal()) return;
    node.setU32Attribute(kCardCodeAttribute, first.cardCode, status);
    node.setU32Attribute(kCarrierIdAgainAttribute, carrierId_, status);
    node.setU32Attribute(kDeviceIdAttribute, device.getDeviceId(status), status);
    if (status.isFatal()) return;
    if (device.name.empty()) return setError(status, kStatusCarrierRefused);
    node.setStringAttribute(kDeviceNameAttribute, device.name.c_str(), status);
    writeHardwareID(node, device, status);
    nVekTree::writeGUIDAttribute(&node, device.guid.get(), status);
    if (device.isSimulated(status) != 0)
        node.setFourCCAttribute(kSimulatedAttribute, nQVVEK100::kSimulatedDeviceFourCC, status);
}

// "PXIBus<bus>PXISlot<slot>CarrierProductNumber<number>", then "Slot<slot>ProductID<id>" for each
// card in slot order, every value in upper-case hexadecimal without leading zeros.
void tDeviceObjectManager::writeHardwareID(iDevice& node, const tDeviceInfo& device, tStatus2& status) const noexcept
{
    nQVVEK100::tNString text;
    appendField(text, "PXIBus", pxiBus_, status);
    appendField(text, "PXISlot", pxiSlot_, status);
    appendField(text, "CarrierProductNumber", carrierProductNumber_, status);
    for (const auto& card : device.cards.map()) {
        appendField(text, "Slot", card.value.slot, status);
        appendField(text, "ProductID", card.value.productID, status);
    }
    if (status.isFatal()) return;
    nQVVEK100::tVector<u8> bytes;
    if (!copyBytes(text, bytes)) return setOutOfMemory(status);
    node.setByteVectorAttribute(kHardwareIDAttribute, bytes, status);
}

void tDeviceObjectManager::removeDevice(u32 deviceId, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    iDevice* node = findNode(deviceId);
    if (node == nullptr) return setError(status, kStatusNoSuchDevice);
    nQVVEK100::iDeviceTree& tree = nQVVEK100::iDeviceTree::getDeviceTree();
    runAlways(status, [&](tStatus2& own) { withBrokerCode(own, [&](i32& code) { tree.detachDevice(node, code); }); });
    if (status.isNotFatal()) tree.releaseDevice(node);
    nodes_.erase(deviceId);
}

}  // namespace nQVTESSEL100
