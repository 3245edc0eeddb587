// Two text routines of the register library, also used for the driver's debug printing.
#pragma once

#include "platform/qvTypes.h"

namespace nQVKOR100 {

// The kernel's bounded print, made safe: when size is not 0 the last character of the buffer is a
// NUL afterwards, so an output that had to be cut ends one character early. Gives the print's result.
i32 snprintfTerminated(char* buffer, u64 size, const char* format, ...) noexcept __attribute__((format(printf, 3, 4)));

// Writes the decimal digits of a value (at least one) and a NUL; gives the position of the NUL.
// The buffer must hold 21 characters.
char* formatUnsignedDecimal(char* buffer, u64 value) noexcept;

}  // namespace nQVKOR100
