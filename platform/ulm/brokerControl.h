// Test controls of the object broker. Never included by the driver.
#pragma once

#include <string>
#include <vector>

namespace nQVULM100::nTest {

// The names under which classes are registered, in name order.
std::vector<std::string> registeredClassNames();

}  // namespace nQVULM100::nTest
