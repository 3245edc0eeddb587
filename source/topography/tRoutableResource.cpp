/*
 * Applies attribute lists and keeps the one-code-per-slot rule that the derived resources route
 * their trigger lines by.
 */
#include "topography/tRoutableResource.h"

namespace nQVKOR100 {

void tRoutableResource::setRoutingAttributes(
    const nQVVEK100::tVector<nQVGARN210::tSettingPair>& settings, tStatus2& status) noexcept
{
    for (const nQVGARN210::tSettingPair& pair : settings) {
        if (status.isFatal()) return;
        setRoutingAttribute(pair.attribute, pair.value, status);
    }
}

void tRoutableResource::routeTriggerLine(
    u32& current, u32 value, iHWStorage* storage, u32 position, u32 width, u32 code, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    if (value == 1) {
        // Zero marks a free slot, so a route code must not be 0. With 9 in the slot, 10 is
        // refused, 9 is written again, and clearing 10 changes nothing.
        if (current != 0 && current != code) {
            raiseStatus200203(driverGUID(), current, code, status);
            return;
        }
        setBits(storage, position, width, code, status);
        if (status.isNotFatal()) current = code;
        return;
    }
    if (current != code) return;
    setBits(storage, position, width, 0, status);
    if (status.isNotFatal()) current = 0;
}

}  // namespace nQVKOR100
