#include "command/tActionTableSpecification.h"

#include "status/tStatus.h"

namespace nQVKOR100 {

tActionTableSpecificationCommandAdaptor::tActionTableSpecificationCommandAdaptor(
    tActionTableSpecification* specification, const tCommandList& commands) noexcept
    : specification_(specification), commands_(commands)
{
    if (specification_ != nullptr) enterRowFrom(0);
}

// Moves to the first row at or after `row` that has relay actions; the rows skipped keep their
// command count. With no such row left nothing remains to be counted.
void tActionTableSpecificationCommandAdaptor::enterRowFrom(u64 row) noexcept
{
    const nQVVEK100::tVector<u32>& counts = specification_->getRelayActionCounts();
    row_ = row;
    while (row_ < counts.size() && counts[row_] == 0) ++row_;
    remaining_ = row_ < counts.size() ? counts[row_] : 0;
}

void tActionTableSpecificationCommandAdaptor::actionProcessed(tStatus2& status) noexcept
{
    if (specification_ == nullptr) return;
    if (remaining_ == 0) {
        if (status.isNotFatal()) setError(status, kStatusActionsBeyondTable);
        return;
    }
    if (--remaining_ != 0) return;
    tStatus2 own;
    specification_->setHwCommandCountForRow(row_, static_cast<u32>(commands_.size() - rowStart_), own);
    status.merge(own);
    enterRowFrom(row_ + 1);
    rowStart_ = commands_.size();
}

}  // namespace nQVKOR100
