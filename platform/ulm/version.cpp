/*
 * Checks a library's version range through the kernel layer and records a non-zero result, unless
 * the status is already fatal.
 */
#include "platform/ulm/version.h"

namespace nQVULM100 {

void compareVersion(
    nQVVEK100::tSSVersion highest, nQVVEK100::tSSVersion lowest, nQVTESK100::tStatus2& status, const char*) noexcept
{
    if (status.isFatal()) return;
    i32 code = nQVVEK100::libraryCompareVersion(nQVVEK100::tLibrary::kUlm, highest, lowest);
    if (code != 0) status.setCode(code, "qvulmk", __FILE__, __LINE__);
}

}  // namespace nQVULM100
