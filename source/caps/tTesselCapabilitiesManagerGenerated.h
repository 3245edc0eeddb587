// The module-wide cache of card capability records, keyed by product id: a record is built from its
// card model's row on the first request for its product id, and then stays until unload.
#pragma once

#include "caps/tTesselCapabilities.h"
#include "lib/utils/tRecordCache.h"

namespace nQVTESSEL100 {

class tTesselCapabilitiesManagerGenerated : public nQVKOR100::tRecordCache<tTesselCapabilities> {
public:
    // The record of the product id, valid until unload; null, with -223100 for a product id without
    // a card model and -50352 when the record cannot be built or kept.
    static const tTesselCapabilities* getCapabilities(u32 productID, tStatus2& status) noexcept;
};

// The cache's place in the static-initialiser table.
void initializeGeneratedCapabilitiesCache() noexcept;
void destroyGeneratedCapabilitiesCache() noexcept;
struct tGeneratedCapabilitiesCacheStep {
    static void build() noexcept { initializeGeneratedCapabilitiesCache(); }
    static void destroy() noexcept { destroyGeneratedCapabilitiesCache(); }
};

}  // namespace nQVTESSEL100
