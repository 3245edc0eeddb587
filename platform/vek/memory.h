// The kernel allocator of the platform layer. Every allocation can fail; a failure returns null.
// Classes that are created with `new` derive from tKernelObject, whose operators route to this
// allocator and return null instead of throwing.
#pragma once

#include "platform/qvTypes.h"

#include <new>

namespace nQVVEK100 {

[[nodiscard]] void* _memNewUsingKernel(u64 size) noexcept;
void _memDelete(void* block) noexcept;

struct tKernelObject {
    static void* operator new(std::size_t size) noexcept { return _memNewUsingKernel(size); }
    static void* operator new[](std::size_t size) noexcept { return _memNewUsingKernel(size); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept { _memDelete(block); }
    static void operator delete[](void* block) noexcept { _memDelete(block); }
    static void operator delete(void*, void*) noexcept { }
};

// Deleter for unique_ptr over tKernelObject classes.
struct tKernelDelete {
    template <class T> void operator()(T* object) const noexcept { delete object; }
};

}  // namespace nQVVEK100
