/*
 * Passes a pair of versions to the library comparison for kSarp and records a non-zero result as
 * the status code.
 */
#include "platform/sarp/version.h"

namespace nQVSARP_1_8 {

void compareVersion(
    nQVVEK100::tSSVersion highest, nQVVEK100::tSSVersion lowest, nQVTESK100::tStatus2& status, const char*) noexcept
{
    if (status.isFatal()) return;
    i32 code = nQVVEK100::libraryCompareVersion(nQVVEK100::tLibrary::kSarp, highest, lowest);
    if (code != 0) status.setCode(code, "qvsarpk", __FILE__, __LINE__);
}

}  // namespace nQVSARP_1_8
