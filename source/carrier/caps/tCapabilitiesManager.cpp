/*
 * Looks up a carrier type in one module-wide cache, which exists only between
 * initializeCapabilitiesCache and destroyCapabilitiesCache and is given buildRecord to make a
 * record it does not hold yet.
 */
#include "carrier/caps/tCapabilitiesManager.h"

#include "lib/utils/tStaticObject.h"

namespace nQVTESSEL100 {
namespace {

nQVKOR100::tStaticObject<tCapabilitiesManager> gCache;

tCapabilities* buildRecord(u32 carrierType, tStatus2& status) noexcept
{
    if (carrierType != kSupportedCarrierType) {
        nQVKOR100::setError(status, nQVKOR100::kStatusCarrierRefused);
        return nullptr;
    }
    auto* record = new tCapabilities();
    if (record == nullptr) {
        nQVKOR100::setOutOfMemory(status);
        return nullptr;
    }
    buildCarrierCapabilities(*record, status);
    return record;
}

}  // namespace

const tCapabilities* tCapabilitiesManager::getCapabilities(u32 carrierType, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    // Before construct or after destroy there is no cache to search, so the request ends with the
    // out-of-memory code and never reaches get().
    if (!gCache.isBuilt()) {
        nQVKOR100::setOutOfMemory(status);
        return nullptr;
    }
    return gCache.get().find(carrierType, buildRecord, status);
}

void initializeCapabilitiesCache() noexcept { gCache.construct(); }
void destroyCapabilitiesCache() noexcept { gCache.destroy(); }

}  // namespace nQVTESSEL100
