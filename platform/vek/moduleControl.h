// Test controls of the platform's modules and versions. Never included by the driver.
#pragma once

#include "platform/vek/module.h"
#include "platform/vek/version.h"

#include <string>
#include <vector>

namespace nQVVEK100::nTest {

void setQvvekkInitialized(bool initialized) noexcept;
// The next registration fails with `code` (0: none fails).
void failNextRegistration(i32 code) noexcept;
// The block registered under the name, or null.
const tLibModuleInfo* registeredModule(const char* name) noexcept;

void setLibraryVersions(tLibrary library, tSSVersion current, tSSVersion oldest) noexcept;
void resetLibraryVersions() noexcept;

struct tPackageEvent {
    i32 event;
    std::string fileName;
    std::string buildText;
    std::string mainName;
    tModuleMain moduleMain;
};

std::vector<tPackageEvent> packageEvents();
// _vekLogEvent entries as "source|location|level|text|message".
std::vector<std::string> loggedEvents();
std::vector<std::string> debugPrints();
void clearLogs() noexcept;

}  // namespace nQVVEK100::nTest
