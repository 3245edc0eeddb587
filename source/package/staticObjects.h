// The module's static state: class registrations, static locks, registries and shared default
// objects. initializeStaticObjects builds it row by row in a fixed order; destroyStaticObjects takes
// it down in exactly the reverse order. The pair can run any number of times in one process.
#pragma once

namespace nQVKOR100 {

void initializeStaticObjects() noexcept;
void destroyStaticObjects() noexcept;

}  // namespace nQVKOR100
