#include "lib/registers/tStatusRecord.h"

#include <cstring>

namespace nQVKOR100 {
namespace {

bool takes(i32 held, i32 code) noexcept { return code != 0 && (held == 0 || (held > 0 && code < 0)); }

void copyText(char* field, u32 fieldLength, const char* text) noexcept
{
    std::memset(field, 0, fieldLength);
    u64 length = std::strlen(text);
    if (length < fieldLength) {
        std::memcpy(field, text, length + 1);
        return;
    }
    // Both ends of a long path tell more than its start alone.
    constexpr u32 kEnd = 49;
    std::memcpy(field, text, kEnd);
    field[kEnd] = '.';
    field[kEnd + 1] = '.';
    std::memcpy(field + kEnd + 2, text + length - kEnd, kEnd + 1);  // with the terminator
}

}  // namespace

bool tStatusRecord::setCode(i32 newCode, const char* newComponent, const char* newFile, u32 newLine) noexcept
{
    if (!takes(code, newCode)) return false;
    code = newCode;
    if (size < kFullSize) return true;
    std::memset(component, 0, sizeof component);
    std::strncpy(component, newComponent, kComponentLength - 1);
    copyText(file, kFileLength, newFile);
    line = newLine;
    return true;
}

void tStatusRecord::fromStatus2(const tStatus2& status, tStatusRecord& record) noexcept
{
    record.setCode(status.getCode(), status.getComponent(), status.getFile(), status.getLine());
}

void tStatusRecord::mergeInto(const tStatusRecord& record, tStatus2& status) noexcept
{
    if (!takes(status.getCode(), record.code)) return;
    bool full = record.size >= kFullSize;
    status.setCodeCopyingSite(
        record.code, full ? record.component : "", full ? record.file : "", full ? record.line : 0);
}

void mergeStatus(const tStatus2& from, tStatus2& into) noexcept
{
    if (&from == &into || !takes(into.getCode(), from.getCode())) return;
    into.assign(from);
}

}  // namespace nQVKOR100
