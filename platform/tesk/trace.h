// The status library's trace stream and check helpers.
//
// A failed check is reported only when evalCheck says so; the reporter then calls
// notificationAction and continuationAction and writes one trace line: a prefix with the
// component, file and line, then a printf-style message.
#pragma once

#include "platform/qvTypes.h"

#include <cstdarg>

namespace nQVTESK100 {

bool evalCheck(const char* severity, const char* component, u32 version, u32 line, const char* file) noexcept;
void notificationAction(const char* severity, const char* component, u32 version, u32 line, const char* file,
    const char* checkText) noexcept;
void continuationAction(const char* severity, const char* component, u32 version, u32 line, const char* file) noexcept;

class tTrace {
public:
    static tTrace* getInstance(const void* unused) noexcept;

    tTrace& putPrefix(const char* component, u32 version, u32 line, const char* file, u32 level, u32 flags) noexcept;
    tTrace& vputf(const char* format, va_list args) noexcept;
    tTrace& endl() noexcept;

private:
    tTrace() noexcept = default;
};

}  // namespace nQVTESK100
