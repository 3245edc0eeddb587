// The kernel's bounded formatted print. Like the kernel's, it does not terminate an output that it
// had to cut: it fills the buffer and gives -1. Otherwise it gives the number of characters written
// before the terminator.
#pragma once

#include "platform/qvTypes.h"

#include <cstdarg>

namespace nQVVEK100 {

i32 formatBounded(char* buffer, u64 size, const char* format, va_list arguments) noexcept
    __attribute__((format(printf, 3, 0)));

}  // namespace nQVVEK100
