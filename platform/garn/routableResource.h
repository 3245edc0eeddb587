// The routing library's view of a module: a routable resource, to which the library sets routing
// attributes by number and then says flush. What the numbers mean is fixed by the routing
// topographies; a resource turns them into bits of the module's routing registers.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"
#include "platform/vek/tVector.h"

namespace nQVGARN210 {

struct tSettingPair {
    u32 attribute;
    u32 value;
};

class iRoutableResource : public nQVVEK100::tKernelObject {
public:
    virtual ~iRoutableResource() = default;
    virtual void setRoutingAttribute(u32 attribute, u32 value, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void setRoutingAttributes(
        const nQVVEK100::tVector<tSettingPair>& settings, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void flush(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVGARN210
