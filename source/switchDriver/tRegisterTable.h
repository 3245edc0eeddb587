// The register storages of a driver, made from its table of registers: one row per register, in the
// order of creation. The driver owns the storages from `create` to `release`; the primitives that
// it hands them to only point at them.
#pragma once

#include "registers/iHWStorageFactory.h"

#include <array>

namespace nQVKOR100 {

struct tRegisterRow {
    u32 number;
    iHWStorage::tAccess access;
    iHWStorage::tVolatile volatility;
    u32 width;
};

// A write-only register keeps what was written; a read-only one is changed by the module.
constexpr tRegisterRow writeOnly(u32 number, u32 width = 32) noexcept
{
    return {number, iHWStorage::kWriteOnly, iHWStorage::kNotVolatile, width};
}
constexpr tRegisterRow readOnly(u32 number, u32 width = 32) noexcept
{
    return {number, iHWStorage::kReadOnly, iHWStorage::kVolatile, width};
}

template <u64 N> class tRegisterStorages {
public:
    explicit constexpr tRegisterStorages(const std::array<tRegisterRow, N>& rows) noexcept : rows_(rows) { }
    ~tRegisterStorages() { release(); }
    tRegisterStorages(const tRegisterStorages&) = delete;
    tRegisterStorages& operator=(const tRegisterStorages&) = delete;

    // Makes every register of the table, in order; what the factory refuses stays null.
    void create(iHWStorageFactory& factory, tStatus2& status) noexcept
    {
        for (u64 i = 0; i < N; ++i)
            storages_[i] =
                factory.createStorage(rows_[i].width, rows_[i].access, rows_[i].volatility, rows_[i].number, status);
    }
    void release() noexcept
    {
        for (tHWStorageWithSimulation*& storage : storages_) {
            delete storage;
            storage = nullptr;
        }
    }

    // The storage of the register; null when the table has none or it was not made.
    tHWStorageWithSimulation* operator[](u32 number) const noexcept
    {
        for (u64 i = 0; i < N; ++i)
            if (rows_[i].number == number) return storages_[i];
        return nullptr;
    }

    // Switches the registers named, in that order; the others keep their mode.
    template <u64 M> void setSimulated(const std::array<u32, M>& order, u32 on, tStatus2& status) const noexcept
    {
        for (u32 number : order)
            if (tHWStorageWithSimulation* storage = (*this)[number]) storage->setSimulated(on, status);
    }
    // Clears the park flag of the registers named, in that order.
    template <u64 M> void clearParkFlags(const std::array<u32, M>& order, tStatus2& status) const noexcept
    {
        for (u32 number : order)
            if (tHWStorageWithSimulation* storage = (*this)[number]) storage->setParkFlag(0, status);
    }

private:
    std::array<tRegisterRow, N> rows_;
    std::array<tHWStorageWithSimulation*, N> storages_ = {};
};

}  // namespace nQVKOR100
