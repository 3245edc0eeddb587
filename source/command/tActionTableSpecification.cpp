/*
 * Keeps two counts for each row in parallel vectors that are cleared and resized together, so one
 * row number is valid in both. Changes go to the vectors first; a vector that then reports failure
 * becomes an out-of-memory status, unless a fatal status is already there to be kept.
 */
#include "command/tActionTableSpecification.h"

#include "status/tStatus.h"

namespace nQVKOR100 {

namespace {

void reportGrowth(const nQVVEK100::tVector<u32>& counts, tStatus2& status) noexcept
{
    if (counts.failed() && status.isNotFatal()) setOutOfMemory(status);
}

void storeAt(nQVVEK100::tVector<u32>& counts, u64 row, u32 count, tStatus2& status) noexcept
{
    // Rows count from 0: in a table of 3 rows, row 2 is stored and row 3 is refused.
    if (row >= counts.size()) {
        if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
    } else {
        counts[row] = count;
    }
    reportGrowth(counts, status);
}

}  // namespace

void tActionTableSpecification::clear(tStatus2& status) noexcept
{
    relayActionCounts_.clear();
    hwCommandCounts_.clear();
    reportGrowth(relayActionCounts_, status);
    reportGrowth(hwCommandCounts_, status);
}

void tActionTableSpecification::setNumberOfRows(u64 rows, tStatus2& status) noexcept
{
    relayActionCounts_.resize(rows, 0);
    hwCommandCounts_.resize(rows, 0);
    reportGrowth(relayActionCounts_, status);
    reportGrowth(hwCommandCounts_, status);
}

void tActionTableSpecification::setRelayActionCountForRow(u64 row, u32 count, tStatus2& status) noexcept
{
    storeAt(relayActionCounts_, row, count, status);
}

void tActionTableSpecification::setHwCommandCountForRow(u64 row, u32 count, tStatus2& status) noexcept
{
    storeAt(hwCommandCounts_, row, count, status);
}

}  // namespace nQVKOR100
