// A plain status record: what the register library's own routines and the plain interfaces of
// block-transfer objects carry instead of a tStatus2, and its conversion to and from one. It lives
// on the stack for the length of one call.
//
// Precedence as everywhere: a code is taken when the record is clean, and an error also replaces a
// warning; a first error, or a first warning against another warning, is never replaced.
#pragma once

#include "status/tStatus.h"

namespace nQVKOR100 {

struct tStatusRecord {
    static constexpr u32 kFullSize = 208;  // below it a record carries only its code
    static constexpr u32 kComponentLength = 10;
    static constexpr u32 kFileLength = 101;

    u32 size = kFullSize;
    i32 code = 0;
    char component[kComponentLength] = {};
    char file[kFileLength] = {};
    u32 line = 0;

    bool isFatal() const noexcept { return code < 0; }

    // True when the code was taken. A file longer than the field keeps its first and last 49
    // characters with ".." between them.
    bool setCode(i32 newCode, const char* newComponent, const char* newFile, u32 newLine) noexcept;

    // Sets a code of the register library with its site.
    bool setError(i32 newCode, const char* newFile = __builtin_FILE(), u32 newLine = __builtin_LINE()) noexcept
    {
        return setCode(newCode, kComponent, newFile, newLine);
    }

    static void fromStatus2(const tStatus2& status, tStatusRecord& record) noexcept;
    static void mergeInto(const tStatusRecord& record, tStatus2& status) noexcept;
};

// The record's precedence between two statuses: `into` takes the code and site of `from` unless
// `from` is clean, `into` holds an error, or both hold warnings.
void mergeStatus(const tStatus2& from, tStatus2& into) noexcept;

// Runs a routine on a record filled from the caller's status and merges the record back.
template <class F> void withStatusRecord(tStatus2& status, F&& routine) noexcept
{
    tStatusRecord record;
    tStatusRecord::fromStatus2(status, record);
    routine(record);
    tStatusRecord::mergeInto(record, status);
}

}  // namespace nQVKOR100
