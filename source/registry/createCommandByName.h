// A command object made from its registered class name; the caller owns it and deletes it through
// the object broker.
#pragma once

#include "interfaces/iCommand.h"
#include "lib/utils/createByName.h"

namespace nQVKOR100 {

inline iCommand* createCommandByName(const char* className, i32& status) noexcept
{
    return createByName<iCommand>(className, status);
}

}  // namespace nQVKOR100
