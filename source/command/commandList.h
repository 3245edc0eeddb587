// Appending to a command list. A word that cannot be stored is an error, never a silent loss.
#pragma once

#include "interfaces/iCommand.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

inline void appendWord(tCommandList& commands, u32 word, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (!commands.pushBack(word)) setOutOfMemory(status);
}

}  // namespace nQVKOR100
