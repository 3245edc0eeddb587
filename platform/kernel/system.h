// Services of the kernel runtime: the system version, counted strings, formatted printing and
// doubly linked lists.
#pragma once

#include "platform/kernel/ntStatus.h"
#include "platform/qvTypes.h"

namespace nKernel {

struct tOsVersionInfo {
    u32 size;
    u32 majorVersion;
    u32 minorVersion;
    u32 buildNumber;
    u32 platformId;
    char16_t servicePack[128];
};
static_assert(sizeof(tOsVersionInfo) == 276);

// Fills the record, whose size field must be set; fails for a record of another size.
tNtStatus getVersion(tOsVersionInfo* info) noexcept;

// A counted wide string: lengths in bytes, no terminator required.
struct tUnicodeString {
    u16 length;
    u16 maximumLength;
    char16_t* buffer;
};

// Copies as much of `source` as `destination` can hold; a null source empties it.
void copyUnicodeString(tUnicodeString* destination, const tUnicodeString* source) noexcept;

// Formats into `buffer` of `count` units, always terminated. Understands %d, %u, %x and %s (wide
// text) with a zero flag and a width, and the I64 and ll size prefixes. kNtBufferOverflow when the
// text was cut to fit.
tNtStatus formatWide(char16_t* buffer, u64 count, const char16_t* format, ...) noexcept;

// An entry of a doubly linked list; a list head is an entry that links to itself when empty. A
// link found corrupt stops the system.
struct tListEntry {
    tListEntry* next;
    tListEntry* previous;
};

inline void initializeListHead(tListEntry* head) noexcept { head->next = head->previous = head; }
inline bool isListEmpty(const tListEntry* head) noexcept { return head->next == head; }

inline void insertTailList(tListEntry* head, tListEntry* entry) noexcept
{
    tListEntry* last = head->previous;
    if (last->next != head) fastFail(kFastFailCorruptList);
    entry->next = head;
    entry->previous = last;
    last->next = entry;
    head->previous = entry;
}

inline void removeEntryList(tListEntry* entry) noexcept
{
    tListEntry* next = entry->next;
    tListEntry* previous = entry->previous;
    if (next->previous != entry || previous->next != entry) fastFail(kFastFailCorruptList);
    previous->next = next;
    next->previous = previous;
}

// A list entry that knows the object holding it; the entry comes first, so a list entry of such a
// record is the record.
template <class T> struct tOwnedListEntry {
    tListEntry entry;
    T* owner;
};

template <class T> T* ownerOf(tListEntry* entry) noexcept
{
    return reinterpret_cast<tOwnedListEntry<T>*>(entry)->owner;
}

}  // namespace nKernel
