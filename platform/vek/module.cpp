#include "platform/vek/module.h"
#include "platform/vek/moduleControl.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>

namespace nQVVEK100 {
namespace {

std::mutex gLock;
std::atomic<bool> gInitialized{true};
i32 gRegistrationFailure = 0;

std::map<std::string, tLibModuleInfo*>& modules()
{
    static std::map<std::string, tLibModuleInfo*> registered;
    return registered;
}

struct tLogs {
    std::vector<nTest::tPackageEvent> packageEvents;
    std::vector<std::string> logged;
    std::vector<std::string> prints;
};

tLogs& logs()
{
    static tLogs all;
    return all;
}

std::string format(const char* text, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, text, copy);
    va_end(copy);
    std::string out(size > 0 ? static_cast<u64>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, text, args);
    return out;
}

constexpr const char* kComponent = "qvvekk";

}  // namespace

bool pkgIsQvvekkInitialized() noexcept { return gInitialized.load(); }

void libRegisterModuleWithQVVEK(tLibModuleInfo* block, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    std::lock_guard guard(gLock);
    if (gRegistrationFailure != 0) {
        status.setCode(std::exchange(gRegistrationFailure, 0), kComponent, __FILE__, __LINE__);
        return;
    }
    if (!modules().emplace(block->moduleName, block).second)
        status.setCode(kStatusModuleRegistered, kComponent, __FILE__, __LINE__);
}

void libUnregisterModuleWithQVVEK(tLibModuleInfo* block, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    std::lock_guard guard(gLock);
    auto found = block->moduleName == nullptr ? modules().end() : modules().find(block->moduleName);
    if (found == modules().end() || found->second != block) {
        status.setCode(kStatusModuleNotRegistered, kComponent, __FILE__, __LINE__);
        return;
    }
    modules().erase(found);
}

void pkgModulePackageEventLog(
    i32 event, const char* fileName, const char* buildText, const char* mainName, tModuleMain moduleMain) noexcept
{
    std::lock_guard guard(gLock);
    logs().packageEvents.push_back({event, fileName, buildText, mainName, moduleMain});
}

void _vekLogEvent(
    const char* source, const char* location, u32 level, const char* text, const char* message, ...) noexcept
{
    va_list args;
    va_start(args, message);
    std::string formatted = format(message, args);
    va_end(args);
    std::lock_guard guard(gLock);
    logs().logged.push_back(
        std::string(source) + "|" + location + "|" + std::to_string(level) + "|" + text + "|" + formatted);
}

void ssprintf(const char* message, ...) noexcept
{
    va_list args;
    va_start(args, message);
    std::string formatted = format(message, args);
    va_end(args);
    std::lock_guard guard(gLock);
    logs().prints.push_back(formatted);
}

namespace nTest {

void setQvvekkInitialized(bool initialized) noexcept { gInitialized = initialized; }

void failNextRegistration(i32 code) noexcept
{
    std::lock_guard guard(gLock);
    gRegistrationFailure = code;
}

const tLibModuleInfo* registeredModule(const char* name) noexcept
{
    std::lock_guard guard(gLock);
    auto found = modules().find(name);
    return found == modules().end() ? nullptr : found->second;
}

std::vector<tPackageEvent> packageEvents()
{
    std::lock_guard guard(gLock);
    return logs().packageEvents;
}

std::vector<std::string> loggedEvents()
{
    std::lock_guard guard(gLock);
    return logs().logged;
}

std::vector<std::string> debugPrints()
{
    std::lock_guard guard(gLock);
    return logs().prints;
}

void clearLogs() noexcept
{
    std::lock_guard guard(gLock);
    logs() = tLogs{};
}

}  // namespace nTest
}  // namespace nQVVEK100
