#include "platform/vek/print.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace nQVVEK100 {

i32 formatBounded(char* buffer, u64 size, const char* format, va_list arguments) noexcept
{
    va_list measure;
    va_copy(measure, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return -1;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    if (static_cast<u64>(length) < size) {
        std::memcpy(buffer, text.data(), static_cast<std::size_t>(length) + 1);
        return length;
    }
    if (size != 0) std::memcpy(buffer, text.data(), size);
    return -1;
}

}  // namespace nQVVEK100
