/*
 * Copies and streams timing settings; the reader must take the items in the order the writer puts
 * them, or values land in the wrong members.
 */
#include "supervisors/tTimingSettings.h"

#include "lib/utils/cloneByCopy.h"

namespace nQVKOR100 {

nQVULM100::iCloneable* tTimingSettings::clone(i32& status) const noexcept { return cloneByCopy(*this, status); }

void tTimingSettings::writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    tPrimitiveSettings::writeExternal(writer, status);
    timing_.writeExternal(writer, status);
    deviceGUID_.writeExternal(writer, status);
}

void tTimingSettings::readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept
{
    // A status that is already negative leaves the object unchanged.
    if (status < 0) return;
    tPrimitiveSettings::readExternal(reader, status);
    timing_.readExternal(reader, status);
    deviceGUID_.readExternal(reader, status);
}

}  // namespace nQVKOR100
