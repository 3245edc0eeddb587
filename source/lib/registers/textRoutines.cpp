#include "lib/registers/textRoutines.h"

#include "platform/vek/print.h"

#include <cstdarg>

namespace nQVKOR100 {

i32 snprintfTerminated(char* buffer, u64 size, const char* format, ...) noexcept
{
    va_list arguments;
    va_start(arguments, format);
    i32 result = nQVVEK100::formatBounded(buffer, size, format, arguments);
    va_end(arguments);
    if (size != 0) buffer[size - 1] = '\0';
    return result;
}

char* formatUnsignedDecimal(char* buffer, u64 value) noexcept
{
    char reversed[20];
    u32 count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *buffer++ = reversed[--count];
    *buffer = '\0';
    return buffer;
}

}  // namespace nQVKOR100
