/*
 * Looks up and fills the gang configurations of a capability record, keyed by card count. While a
 * record is being built, addConfiguration composes the four names in a local entry and stores it
 * whole; the lookups then only read. A name or entry that cannot be stored is noted in the
 * caller's status without stopping addConfiguration.
 */
#include "caps/tTesselCapabilities.h"

#include "lib/registers/tStatusRecord.h"
#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::setOutOfMemory;

const tGangConfiguration* tTesselCapabilities::getConfiguration(u32 cardCount, tStatus2& status) const noexcept
{
    if (status.isFatal()) return nullptr;
    const tGangConfiguration* configuration = configurations.find(cardCount);
    if (configuration == nullptr) nQVKOR100::setError(status, nQVKOR100::kStatusInvalidArgument);
    return configuration;
}

u32 tTesselCapabilities::hasMoreThanOneConfiguration(tStatus2& status) const noexcept
{
    // A fatal status gives 0 too, so 0 alone does not prove a single configuration.
    return status.isNotFatal() && configurations.size() > 1 ? 1 : 0;
}

void tTesselCapabilities::addConfiguration(u32 cardCount, std::u16string_view topologyCode,
    std::u16string_view modelName, std::string_view topologyName, std::u16string_view cardModelName,
    tStatus2& status) noexcept
{
    tGangConfiguration configuration;
    if (!configuration.topologyCode.assign(topologyCode)) setOutOfMemory(status);
    if (!configuration.modelName.assign(modelName)) setOutOfMemory(status);
    // The names are plain ASCII: each byte becomes the unit of the same character.
    nQVKOR100::withStatusRecord(status, [&](nQVKOR100::tStatusRecord& record) {
        if (record.isFatal()) return;
        if (!configuration.topologyName.resize(topologyName.size())) {
            record.setError(nQVKOR100::kStatusOutOfMemory);
            return;
        }
        // The step through u8 stops sign extension: where char is signed, 0xC4 would otherwise
        // widen to 0xFFC4 instead of 0x00C4.
        for (u64 i = 0; i < topologyName.size(); ++i)
            configuration.topologyName.data()[i] = static_cast<char16_t>(static_cast<u8>(topologyName[i]));
    });
    if (!configuration.cardModelName.assign(cardModelName)) setOutOfMemory(status);
    if (configurations.insert(cardCount, configuration) == nullptr || configurations.failed()) setOutOfMemory(status);
}

}  // namespace nQVTESSEL100
