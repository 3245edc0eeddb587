// A scan table described row by row: how many relay actions make each row (the caller sets them)
// and how many command words each row produced (filled while scanning commands are generated). The
// caller of getScanningCommands sizes, fills and reads it; the driver itself never sizes one.
#pragma once

#include "interfaces/iCommand.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/tVector.h"

namespace nQVKOR100 {

class tActionTableSpecification {
public:
    // Each operation acts whatever the status holds and then reports a vector that failed to grow.
    void clear(nQVTESK100::tStatus2& status) noexcept;
    void setNumberOfRows(u64 rows, nQVTESK100::tStatus2& status) noexcept;
    // A row outside the table: -223100, nothing stored.
    void setRelayActionCountForRow(u64 row, u32 count, nQVTESK100::tStatus2& status) noexcept;
    void setHwCommandCountForRow(u64 row, u32 count, nQVTESK100::tStatus2& status) noexcept;

    const nQVVEK100::tVector<u32>& getRelayActionCounts() const noexcept { return relayActionCounts_; }
    const nQVVEK100::tVector<u32>& getHwCommandCounts() const noexcept { return hwCommandCounts_; }

private:
    nQVVEK100::tVector<u32> relayActionCounts_;
    nQVVEK100::tVector<u32> hwCommandCounts_;
};

// Fills a specification's command counts while one getScanningCommands runs; it lives on that call's
// stack. Without a specification it does nothing.
class tActionTableSpecificationCommandAdaptor {
public:
    tActionTableSpecificationCommandAdaptor(
        tActionTableSpecification* specification, const tCommandList& commands) noexcept;

    // Called once after each relay action of the list, whatever its type: the last action of a row
    // stores the words the row appended. -223146 for an action beyond the table.
    void actionProcessed(nQVTESK100::tStatus2& status) noexcept;

private:
    void enterRowFrom(u64 row) noexcept;

    tActionTableSpecification* specification_;
    const tCommandList& commands_;
    u64 row_ = 0;
    u32 remaining_ = 0;
    u64 rowStart_ = 0;
};

}  // namespace nQVKOR100
