// The register storages of a module, made from its driver's table of registers: each row names a
// register, its access kind and volatility, and on which of the driver's buses the module has it.
// The driver owns the storages; the primitives it creates only point at them.
#pragma once

#include "registers/iHWStorageFactory.h"
#include "status/tStatus.h"

#include <array>
#include <span>

namespace nQVKOR100 {

struct tModuleRegisterRow {
    enum tBus : u32 { kPXI = 1, kVOLX = 2, kBoth = 3 };

    u32 number;
    iHWStorage::tAccess access;
    iHWStorage::tVolatile volatility;
    u32 buses = kBoth;
};

inline constexpr tModuleRegisterRow writeOnly(u32 number, u32 buses = tModuleRegisterRow::kBoth) noexcept
{
    return {number, iHWStorage::kWriteOnly, iHWStorage::kNotVolatile, buses};
}

inline constexpr tModuleRegisterRow readOnly(u32 number, u32 buses = tModuleRegisterRow::kBoth) noexcept
{
    return {number, iHWStorage::kReadOnly, iHWStorage::kVolatile, buses};
}

// The storage, or -223100 when the driver has none.
inline tHWStorageWithSimulation* required(tHWStorageWithSimulation* storage, tStatus2& status) noexcept
{
    if (storage == nullptr && status.isNotFatal()) setError(status, kStatusInvalidArgument);
    return status.isFatal() ? nullptr : storage;
}

template <u64 N> class tModuleRegisters {
public:
    explicit constexpr tModuleRegisters(const std::array<tModuleRegisterRow, N>& rows) noexcept : rows_(rows) { }
    ~tModuleRegisters() { deleteAll(); }
    tModuleRegisters(const tModuleRegisters&) = delete;
    tModuleRegisters& operator=(const tModuleRegisters&) = delete;

    const std::array<tModuleRegisterRow, N>& rows() const noexcept { return rows_; }

    // Makes the storage of the row through the factory, in place of one made before, when the
    // module on `bus` has the register; null otherwise and when the factory fails.
    tHWStorageWithSimulation* create(
        iHWStorageFactory& factory, const tModuleRegisterRow& row, u32 width, u32 bus, tStatus2& status) noexcept
    {
        tHWStorageWithSimulation*& storage = storages_[indexOf(row.number)];
        delete storage;
        storage = nullptr;
        if ((row.buses & bus) != 0)
            storage = factory.createStorage(width, row.access, row.volatility, row.number, status);
        return storage;
    }

    // The storage of the register, or null.
    tHWStorageWithSimulation* operator[](u32 number) const noexcept
    {
        for (u64 i = 0; i < N; ++i)
            if (rows_[i].number == number) return storages_[i];
        return nullptr;
    }

    // Deletes the storages of the registers, in the order given, and forgets them.
    void deleteInOrder(std::span<const u32> order) noexcept
    {
        for (u32 number : order) {
            u64 i = indexOf(number);
            if (i == N) continue;
            delete storages_[i];
            storages_[i] = nullptr;
        }
    }
    void deleteAll() noexcept
    {
        for (tHWStorageWithSimulation*& storage : storages_) {
            delete storage;
            storage = nullptr;
        }
    }

    // Switches the storages of the registers that exist, in the order given.
    void setSimulated(std::span<const u32> order, u32 on, tStatus2& status) noexcept
    {
        for (u32 number : order)
            if (tHWStorageWithSimulation* storage = (*this)[number]) storage->setSimulated(on, status);
    }

private:
    u64 indexOf(u32 number) const noexcept
    {
        for (u64 i = 0; i < N; ++i)
            if (rows_[i].number == number) return i;
        return N;
    }

    const std::array<tModuleRegisterRow, N>& rows_;
    std::array<tHWStorageWithSimulation*, N> storages_{};
};

}  // namespace nQVKOR100
