// Failed checks reported through the status library's check helpers and trace stream.
#pragma once

#include "platform/qvTypes.h"

namespace nQVKOR100 {

// Reports a failed check of severity "warning": when the status library lets it through, one trace
// line follows with the component tag, the file and line, and the printf-style message.
void traceFailedCheck(const char* checkText, const char* file, u32 line, const char* format, ...) noexcept
    __attribute__((format(printf, 4, 5)));

}  // namespace nQVKOR100
