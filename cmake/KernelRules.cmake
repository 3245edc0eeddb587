# Flags for code that runs in the kernel (source/) and for the headers it shares with the stand-in.
set(QV_WARNINGS -Wall -Wextra -Werror -Wshadow -Wnon-virtual-dtor -Wno-invalid-offsetof)

set(QV_KERNEL_FLAGS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -Wframe-larger-than=2048
  -Werror=global-constructors
  ${QV_WARNINGS})
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(REMOVE_ITEM QV_KERNEL_FLAGS -Werror=global-constructors)
endif()

# No floating point in the kernel: any use of a floating type fails the build. clang cannot read
# libstdc++'s headers under this flag, so the clang build (the fuzzers) leaves the rule to gcc's.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND QV_KERNEL_FLAGS -mgeneral-regs-only)
endif()
