/*
 * Collects trace text and check notifications in one in-memory log shared by the process.
 * putPrefix and vputf append to the pending text, and endl turns it into a finished line, so text
 * without an endl never shows up in traceLines. A lock guards the log during each call, and the
 * test controls hand out copies of it.
 */
#include "platform/tesk/trace.h"
#include "platform/tesk/traceControl.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace nQVTESK100 {
namespace {

std::atomic<bool> gReport{true};
std::mutex gLock;

struct tLog {
    std::string pending;
    std::vector<std::string> lines;
    std::vector<std::string> notifications;
};

tLog& traceLog()
{
    static tLog log;
    return log;
}

}  // namespace

bool evalCheck(const char*, const char*, u32, u32, const char*) noexcept { return gReport.load(); }

void notificationAction(const char*, const char*, u32, u32, const char*, const char* checkText) noexcept
{
    std::lock_guard guard(gLock);
    traceLog().notifications.emplace_back(checkText);
}

void continuationAction(const char*, const char*, u32, u32, const char*) noexcept { }

tTrace* tTrace::getInstance(const void*) noexcept
{
    static tTrace instance;
    return &instance;
}

tTrace& tTrace::putPrefix(const char* component, u32, u32 line, const char* file, u32, u32) noexcept
{
    std::lock_guard guard(gLock);
    traceLog().pending += std::string("[") + component + " " + file + ":" + std::to_string(line) + "] ";
    return *this;
}

tTrace& tTrace::vputf(const char* format, va_list args) noexcept
{
    // A va_list can be walked only once, so the measuring pass uses a copy and leaves args for the
    // formatting pass.
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<u64>(size) : 0, '\0');
    // The extra byte is for the terminating null, which lands on the string's own terminator.
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    std::lock_guard guard(gLock);
    traceLog().pending += text;
    return *this;
}

tTrace& tTrace::endl() noexcept
{
    std::lock_guard guard(gLock);
    traceLog().lines.push_back(std::move(traceLog().pending));
    // A moved-from string has unspecified contents, so it is cleared before the next line starts.
    traceLog().pending.clear();
    return *this;
}

namespace nTest {

void reportChecks(bool report) noexcept { gReport = report; }

std::vector<std::string> traceLines()
{
    std::lock_guard guard(gLock);
    return traceLog().lines;
}

std::vector<std::string> checkNotifications()
{
    std::lock_guard guard(gLock);
    return traceLog().notifications;
}

void clearTrace() noexcept
{
    std::lock_guard guard(gLock);
    traceLog() = tLog{};
}

}  // namespace nTest
}  // namespace nQVTESK100
