// The module-wide cache of carrier capability records, keyed by carrier type: the record of the
// supported type is built on its first request, and then stays until unload.
#pragma once

#include "carrier/caps/tCapabilities.h"
#include "lib/utils/tRecordCache.h"

namespace nQVTESSEL100 {

class tCapabilitiesManager : public nQVKOR100::tRecordCache<tCapabilities> {
public:
    // The record of the carrier type, valid until unload; null, with -225400 for a type other than
    // the supported one and -50352 when the record cannot be built or kept.
    static const tCapabilities* getCapabilities(u32 carrierType, tStatus2& status) noexcept;
};

// The cache's place in the static-initialiser table.
void initializeCapabilitiesCache() noexcept;
void destroyCapabilitiesCache() noexcept;
struct tCapabilitiesCacheStep {
    static void build() noexcept { initializeCapabilitiesCache(); }
    static void destroy() noexcept { destroyCapabilitiesCache(); }
};

}  // namespace nQVTESSEL100
