// The module that every test runs with, loaded through its entry points before the first test and
// unloaded after the last.
#pragma once

#include "host/loader/tModuleLoader.h"

namespace nQVTest {

nQVHost::tModuleLoader& testModule();

// Unloads the module for the scope of a test that brings it up and down itself, and loads it again
// afterwards. Declare it before a leak check.
class tModuleUnloaded {
public:
    tModuleUnloaded() { testModule().unload(); }
    ~tModuleUnloaded()
    {
        if (!testModule().isLoaded()) testModule().load();
    }
    tModuleUnloaded(const tModuleUnloaded&) = delete;
    tModuleUnloaded& operator=(const tModuleUnloaded&) = delete;
};

}  // namespace nQVTest
