/*
 * Passes the caller's range to the shared version check and stores a nonzero result, unless the
 * status already holds an error.
 */
#include "platform/tolm/version.h"

namespace nQVTOLM100 {

void compareVersion(
    nQVVEK100::tSSVersion highest, nQVVEK100::tSSVersion lowest, nQVTESK100::tStatus2& status, const char*) noexcept
{
    if (status.isFatal()) return;
    i32 code = nQVVEK100::libraryCompareVersion(nQVVEK100::tLibrary::kTolm, highest, lowest);
    if (code != 0) status.setCode(code, "qvtolmk", __FILE__, __LINE__);
}

}  // namespace nQVTOLM100
