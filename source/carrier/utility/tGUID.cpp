#include "carrier/utility/tGUID.h"

#include "lib/utils/cloneByCopy.h"

namespace nQVTESSEL100 {

nQVKOR100::tStaticObject<tGUID> gNullGUID;
const tGUID& nullGUID() noexcept { return gNullGUID.get(); }

tGUID::tGUID(const tGUID&) noexcept = default;
tGUID& tGUID::operator=(const tGUID&) noexcept = default;

nQVULM100::iCloneable* tGUID::clone(i32& status) const noexcept { return nQVKOR100::cloneByCopy(*this, status); }

void tGUID::writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept
{
    guid_.writeExternal(writer, status);
}

void tGUID::readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept { guid_.readExternal(reader, status); }

}  // namespace nQVTESSEL100
