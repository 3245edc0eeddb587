// Status values of the kernel. A value with the top bit set is an error.
#pragma once

#include "platform/qvTypes.h"

namespace nKernel {

using tNtStatus = i32;

inline constexpr tNtStatus kNtSuccess = 0;
inline constexpr tNtStatus kNtPending = 0x103;
inline constexpr tNtStatus kNtUnsuccessful = static_cast<tNtStatus>(0xC0000001);
inline constexpr tNtStatus kNtInvalidDeviceRequest = static_cast<tNtStatus>(0xC0000010);
inline constexpr tNtStatus kNtDeletePending = static_cast<tNtStatus>(0xC0000056);
inline constexpr tNtStatus kNtInsufficientResources = static_cast<tNtStatus>(0xC000009A);
inline constexpr tNtStatus kNtNotSupported = static_cast<tNtStatus>(0xC00000BB);
inline constexpr tNtStatus kNtBufferOverflow = static_cast<tNtStatus>(0x80000005);
inline constexpr tNtStatus kNtDriverInternalError = static_cast<tNtStatus>(0xC0000183);
inline constexpr tNtStatus kNtDriverUnableToLoad = static_cast<tNtStatus>(0xC000026C);

inline constexpr bool ntSuccess(tNtStatus status) noexcept { return status >= 0; }

// Stops the system: a list link or a lock was found corrupt.
[[noreturn]] void fastFail(u32 code) noexcept;

inline constexpr u32 kFastFailCorruptList = 3;

}  // namespace nKernel
