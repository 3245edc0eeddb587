/*
 * Builds card capability records on demand and hands out pointers to the cached ones.
 * getCapabilities passes buildRecord to the cache, which runs it for a product id it does not hold
 * yet; the cache itself must first be constructed by initializeGeneratedCapabilitiesCache.
 */
#include "caps/tTesselCapabilitiesManagerGenerated.h"

#include "caps/cardModels.h"
#include "lib/utils/tStaticObject.h"

namespace nQVTESSEL100 {
namespace {

nQVKOR100::tStaticObject<tTesselCapabilitiesManagerGenerated> gCache;

tTesselCapabilities* buildRecord(u32 productID, tStatus2& status) noexcept
{
    const tCardModel* model = findCardModel(productID);
    if (model == nullptr) {
        nQVKOR100::setError(status, nQVKOR100::kStatusInvalidArgument);
        return nullptr;
    }
    auto* record = new tTesselCapabilities();
    if (record == nullptr) {
        nQVKOR100::setOutOfMemory(status);
        return nullptr;
    }
    buildCapabilities(*model, *record, status);
    return record;
}

}  // namespace

const tTesselCapabilities* tTesselCapabilitiesManagerGenerated::getCapabilities(
    u32 productID, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    // Until the cache is constructed there is nothing to search, and the caller gets out of memory
    // instead of a record.
    if (!gCache.isBuilt()) {
        nQVKOR100::setOutOfMemory(status);
        return nullptr;
    }
    return gCache.get().find(productID, buildRecord, status);
}

void initializeGeneratedCapabilitiesCache() noexcept { gCache.construct(); }
void destroyGeneratedCapabilitiesCache() noexcept { gCache.destroy(); }

}  // namespace nQVTESSEL100
