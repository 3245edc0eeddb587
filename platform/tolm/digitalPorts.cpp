/*
 * Presents a register storage as digital lines, trimming each mask to the port's width. Reads and
 * writes return 1 when they succeed and 0 when they fail, with the reason in the status.
 */
#include "platform/tolm/digitalPorts.h"

namespace nQVTOLM100 {

bool tRegisterDigPort::reachable(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (lines_ != nullptr) return true;
    status.setCode(kStatusNoCommunicator, "qvtolmk", __FILE__, __LINE__);
    return false;
}

u32 tRegisterDigPort::read(u32 mask, u32& value, tStatus2& status) noexcept
{
    if (!reachable(status)) return 0;
    u32 image = lines_->get32(0, width_, status);
    if (status.isFatal()) return 0;
    value = image & mask & linesMask();
    return 1;
}

u32 tRegisterDigPort::write(u32 mask, u32 value, tStatus2& status) noexcept
{
    if (!reachable(status)) return 0;
    mask &= linesMask();
    u32 image = lines_->get32(0, width_, status);
    // Image 0x00F0 with mask 0x0030 and value 0x0010 becomes 0x00D0.
    lines_->set32(0, width_, (image & ~mask) | (value & mask), status);
    lines_->write(status);
    return status.isNotFatal() ? 1 : 0;
}

}  // namespace nQVTOLM100
