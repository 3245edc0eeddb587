#include "platform/garn/routing.h"
#include "platform/garn/routingControl.h"

#include <atomic>
#include <map>
#include <mutex>

namespace nQVGARN210 {

// The decompressor's records: what it was given, kept so that a user can tell one from another.
class tTopographyInformation : public nQVVEK100::tKernelObject {
public:
    u32 firstSize = 0;
    u32 byteCount = 0;
};

class tComponentConfigurationNode : public nQVVEK100::tKernelObject {
public:
    u32 firstSize = 0;
    u32 byteCount = 0;
};

namespace {

constexpr const char* kComponent = "qvgarn2k";

struct tState {
    std::mutex lock;
    std::map<nQVULM100::tGUID, tRoutingDeviceNode*> nodes;
    std::map<nQVULM100::tGUID, u32> reservations;
    std::map<u32, u32> decompressions;
    i32 addFault = 0;
    i32 reserveFault = 0;
    i32 removeFault = 0;
    i32 decompressionFault = 0;
};

tState& state()
{
    static tState instance;
    return instance;
}

std::atomic<u64> gLiveTopographies{0};
std::atomic<u64> gLiveComponents{0};

void fail(nQVTESK100::tStatus2& status, i32 code, u32 line) { status.setCode(code, kComponent, __FILE__, line); }

i32 takeFault(i32& fault)
{
    i32 code = fault;
    fault = 0;
    return code;
}

// The fault planned for the next decompression, or the code of a block that cannot be opened.
i32 decompressionCode(u32 byteCount)
{
    std::lock_guard guard(state().lock);
    ++state().decompressions[byteCount];
    i32 code = takeFault(state().decompressionFault);
    return code == 0 && byteCount == 0 ? kStatusBadCompressedData : code;
}

}  // namespace

tRoutingDeviceNode::tRoutingDeviceNode(nQVTESK100::tStatus2&) noexcept { }
tRoutingDeviceNode::~tRoutingDeviceNode() = default;

void tRoutingDeviceNode::setGeneratorVersion(nQVVEK100::tSSVersion version, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isNotFatal()) version_ = version;
}

void tRoutingDeviceNode::setTopographyClassName(const char* name, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isNotFatal()) className_ = name;
}

void tRoutingDeviceNode::setSARPDevice(nQVVEK100::iDevice* device, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isNotFatal()) device_ = device;
}

void tRoutingDeviceNode::setVerticesCount(u32 count, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isNotFatal()) vertices_ = count;
}

void tRoutingDeviceNode::setTerminalSetsMask(u32 mask, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isNotFatal()) mask_ = mask;
}

void tRoutingDeviceNode::addRoutable2(u32, iRoutableResource* resource, tComponentConfigurationNode* components,
    u32 routableCount, u32, u32, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    routable_ = resource;
    components_ = components;
    routableCount_ = routableCount;
}

void tPoolOfRoutingPools::addDevice(
    const nQVULM100::tGUID& guid, tRoutingDeviceNode* node, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    std::lock_guard guard(state().lock);
    i32 code = takeFault(state().addFault);
    if (code == 0 && state().nodes.count(guid) != 0) code = kStatusDeviceKnown;
    if (code == 0 && (node == nullptr || node->topographyClassName() == nullptr || node->routable() == nullptr))
        code = kStatusNodeIncomplete;
    if (code != 0) {
        fail(status, code, __LINE__);
        return;
    }
    state().nodes[guid] = node;
}

tRoutingDeviceNode* tPoolOfRoutingPools::removeDevice(
    const nQVULM100::tGUID& guid, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    std::lock_guard guard(state().lock);
    if (i32 code = takeFault(state().removeFault); code != 0) {
        fail(status, code, __LINE__);
        return nullptr;
    }
    auto found = state().nodes.find(guid);
    if (found == state().nodes.end()) return nullptr;
    tRoutingDeviceNode* node = found->second;
    state().nodes.erase(found);
    return node;
}

void tPoolOfRoutingPools::reserveAll(const nQVULM100::tGUID& guid, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    std::lock_guard guard(state().lock);
    if (i32 code = takeFault(state().reserveFault); code != 0) {
        fail(status, code, __LINE__);
        return;
    }
    if (state().nodes.count(guid) != 0) ++state().reservations[guid];
}

}  // namespace nQVGARN210

namespace nQVGARN230 {

using nQVGARN210::tComponentConfigurationNode;
using nQVGARN210::tTopographyInformation;

tTopographyInformation* tDecompressor::decompressTopography(u32, u32 firstSize, const u8*, u32 byteCount, const u32*,
    u32, const char* const*, void** context, i32& status) noexcept
{
    if (status < 0) return nullptr;
    if (i32 code = nQVGARN210::decompressionCode(byteCount); code != 0) {
        status = code;
        return nullptr;
    }
    auto* record = new tTopographyInformation;
    if (record == nullptr) {
        status = -50352;
        return nullptr;
    }
    record->firstSize = firstSize;
    record->byteCount = byteCount;
    *context = record;
    ++nQVGARN210::gLiveTopographies;
    return record;
}

void tDecompressor::cleanupTopographyDecompression(tTopographyInformation** topography, void** context, i32&) noexcept
{
    if (*topography != nullptr) --nQVGARN210::gLiveTopographies;
    delete *topography;
    *topography = nullptr;
    *context = nullptr;
}

tComponentConfigurationNode* tDecompressor::decompressComponents(u32, u32 firstSize, const u8*, u32 byteCount,
    const u32*, u32, void** context, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (i32 code = nQVGARN210::decompressionCode(byteCount); code != 0) {
        nQVGARN210::fail(status, code, __LINE__);
        return nullptr;
    }
    auto* record = new tComponentConfigurationNode;
    if (record == nullptr) {
        status.setBareCode(-50352);
        return nullptr;
    }
    record->firstSize = firstSize;
    record->byteCount = byteCount;
    *context = record;
    ++nQVGARN210::gLiveComponents;
    return record;
}

void tDecompressor::cleanupComponentDecompression(
    tComponentConfigurationNode** components, void** context, nQVTESK100::tStatus2&) noexcept
{
    if (*components != nullptr) --nQVGARN210::gLiveComponents;
    delete *components;
    *components = nullptr;
    *context = nullptr;
}

}  // namespace nQVGARN230

namespace nQVGARN210::nTest {

const tRoutingDeviceNode* pooledNode(const nQVULM100::tGUID& guid)
{
    std::lock_guard guard(state().lock);
    auto found = state().nodes.find(guid);
    return found == state().nodes.end() ? nullptr : found->second;
}

u64 pooledNodes()
{
    std::lock_guard guard(state().lock);
    return state().nodes.size();
}

u32 reservations(const nQVULM100::tGUID& guid)
{
    std::lock_guard guard(state().lock);
    auto found = state().reservations.find(guid);
    return found == state().reservations.end() ? 0 : found->second;
}

u64 liveTopographies() noexcept { return gLiveTopographies; }
u64 liveComponents() noexcept { return gLiveComponents; }

u32 decompressions(u32 byteCount)
{
    std::lock_guard guard(state().lock);
    return state().decompressions[byteCount];
}

void failNextAdd(i32 code) noexcept
{
    std::lock_guard guard(state().lock);
    state().addFault = code;
}

void failNextReserve(i32 code) noexcept
{
    std::lock_guard guard(state().lock);
    state().reserveFault = code;
}

void failNextRemove(i32 code) noexcept
{
    std::lock_guard guard(state().lock);
    state().removeFault = code;
}

void failNextDecompression(i32 code) noexcept
{
    std::lock_guard guard(state().lock);
    state().decompressionFault = code;
}

void resetRouting()
{
    std::lock_guard guard(state().lock);
    state().nodes.clear();
    state().reservations.clear();
    state().decompressions.clear();
    state().addFault = state().reserveFault = state().removeFault = state().decompressionFault = 0;
}

}  // namespace nQVGARN210::nTest
