/*
 * Checks a caller's version range against the kWex row and records a refusal in the status, unless
 * that is already fatal.
 */
#include "platform/wex/version.h"

namespace nQVWEX110 {

void compareVersion(
    nQVVEK100::tSSVersion highest, nQVVEK100::tSSVersion lowest, nQVTESK100::tStatus2& status, const char*) noexcept
{
    if (status.isFatal()) return;
    i32 code = nQVVEK100::libraryCompareVersion(nQVVEK100::tLibrary::kWex, highest, lowest);
    if (code != 0) status.setCode(code, "qvwexk", __FILE__, __LINE__);
}

}  // namespace nQVWEX110
