#include "platform/fenra/version.h"

namespace nQVHOLT_1_9 {

void compareVersion(
    nQVVEK100::tSSVersion highest, nQVVEK100::tSSVersion lowest, nQVTESK100::tStatus2& status, const char*) noexcept
{
    if (status.isFatal()) return;
    i32 code = nQVVEK100::libraryCompareVersion(nQVVEK100::tLibrary::kHolt, highest, lowest);
    if (code != 0) status.setCode(code, "qvholtk", __FILE__, __LINE__);
}

}  // namespace nQVHOLT_1_9
