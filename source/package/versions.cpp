#include "package/versions.h"

#include "platform/fenra/version.h"
#include "platform/garn/version.h"
#include "platform/sarp/version.h"
#include "platform/tesk/version.h"
#include "platform/tolm/version.h"
#include "platform/ulm/version.h"
#include "platform/wex/version.h"
#include "status/tStatus.h"
#include "status/trace.h"

namespace nQVKOR100 {
namespace {

using tLibraryCheck = void (*)(tSSVersion, tSSVersion, tStatus2&, const char*) noexcept;

// The code of one library's check, made on a status of its own.
template <tLibraryCheck Check> i32 codeOf(tSSVersion highest, tSSVersion lowest) noexcept
{
    tStatus2 status;
    Check(highest, lowest, status, kComponent);
    return status.getCode();
}

struct tDependency {
    i32 (*check)(tSSVersion highest, tSSVersion lowest) noexcept;
    tSSVersion lowest;
    tSSVersion highest;
    const char* name;
    bool isPlatform;  // the platform layer's check traces both ranges
};

constexpr tDependency kDependencies[] = {
    {codeOf<nQVWEX110::compareVersion>, 0x01004808, 0x01130000, "qvwex", false},
    {codeOf<nQVSARP_1_8::compareVersion>, 0x01004015, 0x1220C000, "qvsarp", false},
    {codeOf<nQVTESK100::compareVersion>, 0x01014000, 0x1220C000, "qvtesk", false},
    {codeOf<nQVGARN230::compareVersion>, 0x02104400, 0x1220C000, "qvgarn", false},
    {codeOf<nQVHOLT_1_9::compareVersion>, 0x01204002, 0x1220C000, "qvholt", false},
    {codeOf<nQVULM100::compareVersion>, 0x0100C001, 0x1220C000, "qvulm", false},
    {nQVVEK100::vekCompareVersion, 0x02518001, 0x1220C000, "QV-VEK", true},
    {codeOf<nQVTOLM100::compareVersion>, 0x0100521C, 0x1210C000, "qvtolm", false},
};

constexpr const char* kVersionCheckText = "CHECK(vekStatusIsNonfatal(versionCheckStatus))";
constexpr const char* kCompareCheckText = "CHECK(vekStatusIsNonfatal(status))";

struct tVersionText {
    explicit tVersionText(tSSVersion version) noexcept { version.toString(text, sizeof text); }
    char text[tSSVersion::kTextSize];
};

}  // namespace

tSSVersion getCurrentVersion(tStatus2&) noexcept { return kCurrentVersion; }
tSSVersion getOldestCompatibleVersion(tStatus2&) noexcept { return kOldestCompatibleVersion; }

void compareVersion(tSSVersion highest, tSSVersion lowest, tStatus2& status, const char* callerName) noexcept
{
    if (status.isFatal()) return;
    i32 result = nQVVEK100::compareVersionRange(highest, lowest, kCurrentVersion, kOldestCompatibleVersion);
    if (result == 0) return;
    setError(status, result);
    tVersionText low(lowest), high(highest), oldest(kOldestCompatibleVersion), current(kCurrentVersion);
    if (callerName != nullptr)
        traceFailedCheck(kCompareCheckText, __FILE__, __LINE__,
            "version check failed with status = %d. Component '%s' desires the range %s - %s however the installed "
            "range is %s - %s",
            status.getCode(), callerName, low.text, high.text, oldest.text, current.text);
    else
        traceFailedCheck(kCompareCheckText, __FILE__, __LINE__,
            "version check failed with status = %d. The calling component desires the range %s - %s however the "
            "installed range is %s - %s",
            status.getCode(), low.text, high.text, oldest.text, current.text);
}

void checkDependencyVersions() noexcept
{
    for (const tDependency& dependency : kDependencies) {
        i32 result = dependency.check(dependency.highest, dependency.lowest);
        if (result >= 0) continue;
        if (!dependency.isPlatform) {
            traceFailedCheck(kVersionCheckText, __FILE__, __LINE__,
                "version check against dependency '%s' failed with status = %d", dependency.name, result);
            continue;
        }
        tVersionText low(dependency.lowest), high(dependency.highest);
        tVersionText oldest(nQVVEK100::vekGetOldestCompatibleVersion()), current(nQVVEK100::vekGetCurrentVersion());
        traceFailedCheck(kVersionCheckText, __FILE__, __LINE__,
            "version check against dependency 'QV-VEK' failed with status = %d. This component desires the range %s "
            "- %s however the installed QV-VEK supports the range %s - %s",
            result, low.text, high.text, oldest.text, current.text);
    }
}

}  // namespace nQVKOR100
