#include "status/trace.h"

#include "platform/tesk/trace.h"
#include "status/codes.h"

#include <cstdarg>

namespace nQVKOR100 {
namespace {

constexpr const char* kSeverity = "warning";
constexpr u32 kVersion = 0;
constexpr u32 kTraceLevel = 105;

}  // namespace

void traceFailedCheck(const char* checkText, const char* file, u32 line, const char* format, ...) noexcept
{
    using namespace nQVTESK100;
    if (!evalCheck(kSeverity, kComponent, kVersion, line, file)) return;
    notificationAction(kSeverity, kComponent, kVersion, line, file, checkText);
    continuationAction(kSeverity, kComponent, kVersion, line, file);
    va_list args;
    va_start(args, format);
    tTrace::getInstance(nullptr)
        ->putPrefix(kComponent, kVersion, line, file, kTraceLevel, 0)
        .vputf(format, args)
        .endl();
    va_end(args);
}

}  // namespace nQVKOR100
