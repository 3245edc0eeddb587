#include "lib/registers/tRegisterMapAdaptor.h"

namespace nQVKOR100 {

bool tRegisterMapAdaptor::find(u32 fieldId, tRegister& out, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    u32 index = registerIndexOf(fieldId);
    if (index >= map_.registerCount()) {
        setError(status, kStatusBadRegister);
        return false;
    }
    out = map_.at(index);
    return true;
}

void tRegisterMapAdaptor::refresh(u32 fieldId, tStatus2& status) noexcept
{
    tRegister reg;
    if (find(fieldId, reg, status)) reg.refresh(status);
}

u32 tRegisterMapAdaptor::isWritable(u32 fieldId, tStatus2& status) noexcept
{
    tRegister reg;
    return find(fieldId, reg, status) ? reg.isWritable(status) : 0;
}

u32 tRegisterMapAdaptor::isReadable(u32 fieldId, tStatus2& status) noexcept
{
    tRegister reg;
    return find(fieldId, reg, status) ? reg.isReadable(status) : 0;
}

}  // namespace nQVKOR100
