// A table of entries kept in ascending byte order of their names, a shorter name before every
// longer one that starts with it. Each entry has a `name` (tNString). A failed growth leaves the
// table as it was and sets its allocation-failed flag, which stays set.
#pragma once

#include "platform/vek/tString.h"
#include "platform/vek/tVector.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace nQVKOR100 {

template <class Entry> class tNamedTable {
public:
    bool failed() const noexcept { return failed_ || entries_.failed(); }
    void setFailed() noexcept { failed_ = true; }
    bool empty() const noexcept { return entries_.empty(); }

    Entry* begin() noexcept { return entries_.begin(); }
    Entry* end() noexcept { return entries_.end(); }

    Entry* find(std::string_view name) noexcept
    {
        Entry* at = lowerBound(name);
        return at != end() && at->name.str() == name ? at : nullptr;
    }

    // The entry's name must not be taken. False when the table cannot grow.
    bool insert(Entry&& entry) noexcept
    {
        auto index = static_cast<u64>(lowerBound(entry.name.str()) - begin());
        if (entries_.insert(index, std::move(entry))) return true;
        failed_ = true;
        return false;
    }

    void erase(Entry* entry) noexcept { entries_.erase(static_cast<u64>(entry - begin())); }
    void clear() noexcept { entries_.clear(); }

private:
    Entry* lowerBound(std::string_view name) noexcept
    {
        return std::lower_bound(
            begin(), end(), name, [](const Entry& entry, std::string_view key) { return entry.name.str() < key; });
    }

    nQVVEK100::tVector<Entry> entries_;
    bool failed_ = false;
};

}  // namespace nQVKOR100
