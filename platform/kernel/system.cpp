/*
 * Answers version queries from three atomics that a test control overwrites, copies counted
 * strings within the destination's capacity, and prints wide text. formatWide builds the whole
 * text in a string first, with appendNumber adding the numbers, and only then cuts it to the
 * caller's buffer. Apart from the version, nothing is kept between calls.
 */
#include "platform/kernel/system.h"
#include "platform/kernel/systemControl.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

namespace nKernel {
namespace {

std::atomic<u32> gMajor{10};
std::atomic<u32> gMinor{0};
std::atomic<bool> gVersionFails{false};

// Appends one converted number with its width; a zero flag pads with zeros after the sign.
void appendNumber(std::u16string& out, u64 value, bool negative, u32 base, u32 width, bool zero)
{
    std::u16string digits;
    // Runs at least once, so that 0 prints as "0". The lowest digit comes out first, hence the
    // insert at the front.
    do {
        digits.insert(digits.begin(), u"0123456789abcdef"[value % base]);
        value /= base;
    } while (value != 0);
    u64 used = digits.size() + (negative ? 1 : 0);
    // The comparison keeps the unsigned subtraction from wrapping when the number is wider than
    // the field. For -42 in width 6, used is 3 and so is the padding: "-00042" with the zero flag,
    // "   -42" without.
    std::u16string padding(width > used ? width - used : 0, zero ? u'0' : u' ');
    out += zero ? (negative ? u"-" : u"") + padding + digits : padding + (negative ? u"-" : u"") + digits;
}

}  // namespace

tNtStatus getVersion(tOsVersionInfo* info) noexcept
{
    if (gVersionFails.load() || info->size != sizeof(tOsVersionInfo)) return kNtUnsuccessful;
    // Starts after the size field, so the caller's size survives and fields not set below read 0.
    std::memset(reinterpret_cast<u8*>(info) + sizeof(u32), 0, sizeof(tOsVersionInfo) - sizeof(u32));
    info->majorVersion = gMajor.load();
    info->minorVersion = gMinor.load();
    info->platformId = 2;
    return kNtSuccess;
}

void copyUnicodeString(tUnicodeString* destination, const tUnicodeString* source) noexcept
{
    if (source == nullptr) {
        destination->length = 0;
        return;
    }
    u16 bytes = std::min(source->length, destination->maximumLength);
    std::memcpy(destination->buffer, source->buffer, bytes);
    destination->length = bytes;
    // The terminator is added only when it fits: 8 bytes in a maximum of 10 put it at index 4,
    // while 10 bytes in 10 get none.
    if (bytes + sizeof(char16_t) <= destination->maximumLength) destination->buffer[bytes / sizeof(char16_t)] = 0;
}

tNtStatus formatWide(char16_t* buffer, u64 count, const char16_t* format, ...) noexcept
{
    if (count == 0) return kNtBufferOverflow;
    std::u16string out;
    va_list args;
    va_start(args, format);
    for (const char16_t* p = format; *p != 0; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        bool zero = *p == u'0';
        if (zero) ++p;
        u32 width = 0;
        while (*p >= u'0' && *p <= u'9') width = width * 10 + static_cast<u32>(*p++ - u'0');
        bool wide64 = false;
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            wide64 = true;
            p += 3;
        } else if (p[0] == u'l' && p[1] == u'l') {
            wide64 = true;
            p += 2;
        }
        switch (*p) {
        case u'd': {
            i64 value = wide64 ? va_arg(args, i64) : va_arg(args, i32);
            // Negating as unsigned gives the right magnitude even for the lowest i64, whose
            // positive value no i64 can hold.
            appendNumber(
                out, value < 0 ? 0 - static_cast<u64>(value) : static_cast<u64>(value), value < 0, 10, width, zero);
            break;
        }
        case u'u': appendNumber(out, wide64 ? va_arg(args, u64) : va_arg(args, u32), false, 10, width, zero); break;
        case u'x': appendNumber(out, wide64 ? va_arg(args, u64) : va_arg(args, u32), false, 16, width, zero); break;
        case u's': out += va_arg(args, const char16_t*); break;
        case u'%': out += u'%'; break;
        // A format that ends right after % also lands here, on its terminator. The buffer has not
        // been written yet.
        default: va_end(args); return kNtUnsuccessful;
        }
    }
    va_end(args);
    // One unit stays for the terminator: "12345" with count 4 stores "123" and returns
    // kNtBufferOverflow.
    u64 kept = std::min<u64>(out.size(), count - 1);
    std::copy_n(out.data(), kept, buffer);
    buffer[kept] = 0;
    return kept < out.size() ? kNtBufferOverflow : kNtSuccess;
}

namespace nTest {

void setSystemVersion(u32 major, u32 minor, bool fails) noexcept
{
    gMajor = major;
    gMinor = minor;
    gVersionFails = fails;
}

}  // namespace nTest
}  // namespace nKernel
