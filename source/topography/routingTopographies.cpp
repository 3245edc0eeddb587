/*
 * Decompresses routing topographies and component trees on first use and shares each among the
 * users of its kind. Two parallel tables, indexed by kind, hold a lock, a use count and the data:
 * the first acquire decompresses, the last release cleans up. addRoutingDevice takes one use of
 * the components for a node it adds to the pool, and removeRoutingDevice gives it back.
 * tRoutingTopographiesStep has to open the locks before the first acquire; its destroy also cleans
 * up data that still has users.
 */
#include "topography/routingTopographies.h"

#include "platform/vek/sync.h"

namespace nQVKOR100 {
namespace {

using nQVGARN210::tComponentConfigurationNode;
using nQVGARN210::tTopographyInformation;
using nQVGARN230::tDecompressor;

// Shared by every user of one kind; the lock guards the rest.
template <class T> struct tShared {
    nQVVEK100::iSync* lock;
    // The code of opening the lock. When it is negative there is no lock to take, and acquiring or
    // releasing the kind ends in an error.
    i32 lockCreation;
    u64 count;
    T* data;
    // Filled by the decompression and handed to the cleanup together with data, so the two must
    // stay paired.
    void* context;
};

// The terminal sets are not used by these topographies: every entry names the library's placeholder.
constexpr const char* kNoTerminalSet = "GARNThisIsNotATerminalSet";
// 32 placeholders and a closing null make the 33 entries checked below.
constexpr const char* const kTerminalSets[] = {kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet,
    kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet,
    kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet,
    kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet,
    kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet, kNoTerminalSet,
    nullptr};
static_assert(std::size(kTerminalSets) == 33);

constexpr u32 kAllTerminalSets = 0xFFFFFFFF;

tShared<tTopographyInformation> gTopographies[kTopographyKinds];
tShared<tComponentConfigurationNode> gComponents[kTopographyKinds];

tTopographyKind topographyKindOf(u32 index) noexcept { return static_cast<tTopographyKind>(index); }

tShared<tTopographyInformation>& topographyOf(tTopographyKind kind) noexcept
{
    return gTopographies[static_cast<u32>(kind)];
}

tShared<tComponentConfigurationNode>& componentsOf(tTopographyKind kind) noexcept
{
    return gComponents[static_cast<u32>(kind)];
}

// Holds a kind's lock for a plain code: the creation error of the lock, or an error of taking it,
// ends in the code, and then nothing is held.
class tPlainCodeLock {
public:
    template <class T> tPlainCodeLock(tShared<T>& shared, i32& code) noexcept
    {
        nQVULM100::setBrokerCode(code, shared.lockCreation);
        // A negative code at this point leaves lock_ null, so held() is false and the destructor
        // releases nothing.
        if (code < 0 || shared.lock == nullptr) return;
        tStatus2 own;
        shared.lock->acquire(own);
        if (own.isFatal()) {
            nQVULM100::setBrokerCode(code, own.getCode());
            return;
        }
        lock_ = shared.lock;
    }
    ~tPlainCodeLock()
    {
        if (lock_ != nullptr) lock_->release();
    }
    tPlainCodeLock(const tPlainCodeLock&) = delete;
    tPlainCodeLock& operator=(const tPlainCodeLock&) = delete;
    bool held() const noexcept { return lock_ != nullptr; }

private:
    nQVVEK100::iSync* lock_ = nullptr;
};

// The same for a status object.
class tComponentsLock {
public:
    // After a failed creation the guard gets null instead of the lock, and the creation error goes
    // into the status.
    tComponentsLock(tShared<tComponentConfigurationNode>& shared, tStatus2& status) noexcept
        : guard_(shared.lockCreation < 0 ? nullptr : shared.lock, status)
    {
        if (shared.lockCreation < 0) setError(status, shared.lockCreation);
    }
    bool held() const noexcept { return guard_.held(); }

private:
    nQVVEK100::tSyncGuard guard_;
};

template <class T> void openLock(tShared<T>& shared) noexcept
{
    tStatus2 own;
    shared.lock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
    shared.lockCreation = own.getCode();
}

void closeTopography(tTopographyKind kind) noexcept
{
    tShared<tTopographyInformation>& shared = topographyOf(kind);
    if (shared.lockCreation >= 0) nQVVEK100::syncClose(shared.lock);
    // A count above 0 means that the data is still decompressed. One cleanup is enough, whether 1
    // or 5 uses are left, because the users share one copy.
    if (shared.count != 0) {
        i32 dropped = 0;
        tDecompressor::cleanupTopographyDecompression(&shared.data, &shared.context, dropped);
    }
    shared = {};
}

// Run at unload for each kind.
void cleanupRoutingComponents(tTopographyKind kind) noexcept
{
    tShared<tComponentConfigurationNode>& shared = componentsOf(kind);
    if (shared.lockCreation >= 0) {
        nQVVEK100::syncClose(shared.lock);
        // Tested only when the lock exists: without it no acquire could have raised the count.
        if (shared.count != 0) {
            tStatus2 dropped;
            tDecompressor::cleanupComponentDecompression(&shared.data, &shared.context, dropped);
        }
    }
    shared = {};
}

}  // namespace

// Read without the lock, so the pointer is good only while the caller holds a use of the kind.
tTopographyInformation* sharedTopography(tTopographyKind kind) noexcept { return topographyOf(kind).data; }

void acquireSharedTopography(tTopographyKind kind, i32& status) noexcept
{
    tShared<tTopographyInformation>& shared = topographyOf(kind);
    tPlainCodeLock lock(shared, status);
    if (!lock.held()) return;
    if (shared.count == 0) {
        const tCompressedData& data = topographyRow(kind).topography;
        shared.data = tDecompressor::decompressTopography(kRoutingGeneratorVersion, data.firstSize, data.block,
            data.byteCount, data.table, data.tableWords, kTerminalSets, &shared.context, status);
        // The count stays 0 after a failure, so no release is owed and the next acquire
        // decompresses again.
        if (status < 0) return;
    }
    ++shared.count;
}

void releaseSharedTopography(tTopographyKind kind, i32& status) noexcept
{
    tShared<tTopographyInformation>& shared = topographyOf(kind);
    tPlainCodeLock lock(shared, status);
    // A release at 0 is ignored, because the unsigned count would otherwise wrap round to its
    // largest value. A count of 2 drops to 1 and keeps the data; a count of 1 drops to 0 and
    // cleans it up.
    if (!lock.held() || shared.count == 0) return;
    if (--shared.count == 0) tDecompressor::cleanupTopographyDecompression(&shared.data, &shared.context, status);
}

void acquireRoutingComponents(tTopographyKind kind, tStatus2& status) noexcept
{
    tShared<tComponentConfigurationNode>& shared = componentsOf(kind);
    tComponentsLock lock(shared, status);
    if (!lock.held()) return;
    if (shared.count == 0) {
        const tCompressedData& data = topographyRow(kind).components;
        shared.data = tDecompressor::decompressComponents(kRoutingGeneratorVersion, data.firstSize, data.block,
            data.byteCount, data.table, data.tableWords, &shared.context, status);
        if (status.isFatal()) return;
    }
    ++shared.count;
}

void releaseRoutingComponents(tTopographyKind kind, tStatus2& status) noexcept
{
    tShared<tComponentConfigurationNode>& shared = componentsOf(kind);
    tComponentsLock lock(shared, status);
    if (!lock.held() || shared.count == 0) return;
    if (--shared.count == 0) tDecompressor::cleanupComponentDecompression(&shared.data, &shared.context, status);
}

tComponentConfigurationNode* routingComponents(tTopographyKind kind) noexcept { return componentsOf(kind).data; }

nQVGARN210::tRoutingDeviceNode* addRoutingDevice(tTopographyKind kind, nQVVEK100::iDevice* device,
    const tGUID& driverGUID, nQVGARN210::iRoutableResource* resource, u32, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    auto* node = new nQVGARN210::tRoutingDeviceNode(status);
    if (node == nullptr) {
        setOutOfMemory(status);
        return nullptr;
    }
    if (status.isFatal()) {
        delete node;
        return nullptr;
    }
    const tTopographyRow& row = topographyRow(kind);
    node->setGeneratorVersion(kRoutingGeneratorVersion, status);
    node->setTopographyClassName(row.className, status);
    node->setSARPDevice(device, status);
    node->setVerticesCount(row.vertices, status);
    node->setTerminalSetsMask(kAllTerminalSets, status);
    acquireRoutingComponents(kind, status);
    // Remembers whether this call took a use, since the failure path may give back only what was
    // taken.
    bool acquired = status.isNotFatal();
    // The component tree is fetched after the acquire, because before a kind's first use there is
    // none.
    node->addRoutable2(0, resource, routingComponents(kind), row.routableCount, 0, 0, status);
    nQVGARN210::tPoolOfRoutingPools::addDevice(driverGUID, node, status);
    if (status.isNotFatal()) return node;
    // The node goes before the components it was given, since the release may free them. That
    // release needs a status of its own: the caller's is fatal here, and the components would stay
    // in use.
    delete node;
    if (acquired) {
        tStatus2 dropped;
        releaseRoutingComponents(kind, dropped);
    }
    return nullptr;
}

void removeRoutingDevice(tTopographyKind kind, const tGUID& driverGUID, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    nQVGARN210::tRoutingDeviceNode* node = nQVGARN210::tPoolOfRoutingPools::removeDevice(driverGUID, status);
    // Without a node there is no use to give back, and a release would take one that belongs to
    // another device.
    if (node == nullptr) return;
    delete node;
    // The node is gone by now, so its use is given back even when the removal left an error.
    runAlways(status, [&](tStatus2& own) { releaseRoutingComponents(kind, own); });
}

void tRoutingTopographiesStep::build() noexcept
{
    for (u32 kind = 0; kind < kTopographyKinds; ++kind) {
        openLock(gTopographies[kind]);
        openLock(gComponents[kind]);
    }
}

void tRoutingTopographiesStep::destroy() noexcept
{
    for (u32 kind = 0; kind < kTopographyKinds; ++kind) closeTopography(topographyKindOf(kind));
    for (u32 kind = 0; kind < kTopographyKinds; ++kind) cleanupRoutingComponents(topographyKindOf(kind));
}

}  // namespace nQVKOR100
