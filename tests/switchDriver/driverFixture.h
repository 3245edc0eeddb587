// A configured bench driver on a small matrix, and the words that reached its immediate-mode
// primitive.
#pragma once

#include "tests/support/driverBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace nQVTest {

// Rows r0, r1; columns c0 to c3; relay kr<row>c<column> at number row * 4 + column.
inline nQVHost::tTopology smallMatrix()
{
    nQVHost::tTopology device;
    device.matrix({.rows = 2, .columns = 4});
    device.topologyName(u"Matrix/2x4");
    return device;
}

// The "write" entries of the log, in order.
inline std::vector<std::string> writes(const tCallLog& log)
{
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.rfind("write", 0) == 0) found.push_back(entry);
    return found;
}

inline std::string write(std::initializer_list<u32> words)
{
    std::string entry = "write";
    for (u32 word : words) entry.append(" ").append(std::to_string(word));
    return entry;
}

// The item of a usage in the status's description; null when there is none.
inline const nQVTESK100::tGUIDReportable* guidItem(const nQVTESK100::tStatus2& status)
{
    const nQVTESK100::tStatus2Description* description = status.getDescription();
    if (description == nullptr) return nullptr;
    nQVTESK100::tStatus2 own;
    u64 index = 0;
    if (description->findMatchingUsageType(nQVKOR100::nUsage::kDriverGUID, index, own) == 0) return nullptr;
    return nQVULM100::brokerCast<nQVTESK100::tGUIDReportable>(&description->itemAt(index));
}

class DriverTest : public ::testing::Test {
protected:
    tRegistriesWarm warm;
    tLeakCheck leaks;
    tDriverBench bench;
    nQVHost::tTopology topology = smallMatrix();

    // A driver configured with the topology; the log starts empty after it.
    tCreatedDriver configured(nQVHost::tConfiguration configuration = tDriverBench::configuration())
    {
        tCreatedDriver driver = tDriverBench::createDriver();
        nQVTESK100::tStatus2 status;
        driver->configure(configuration, topology, status);
        EXPECT_EQ(status.getCode(), 0) << "configure";
        bench.control().log.clear();
        return driver;
    }
    u32 relay(std::u16string_view name) { return topology.relay(name).number(); }
};

}  // namespace nQVTest
