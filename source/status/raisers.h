// The error raisers: one routine for each code that carries report items. Each builds a
// description on its stack (the driver GUID under usage 1 unless it is null, then its extras in
// parameter order), and sets the code only when the status holds no error. The site of the caller
// is recorded.
#pragma once

#include "platform/ulm/tGUID.h"
#include "status/tStatus.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace nQVKOR100 {

using nQVULM100::tGUID;
using tNameView = std::u16string_view;

inline constexpr tGUID kNullGUID{};

// The description a raiser builds, with a working status of its own: failures while it is built
// stay in it and are dropped with it.
class tStatus2DescriptionBuilder : public nQVTESK100::tStatus2Description {
public:
    tStatus2 status;
};

// One extra argument of a raiser.
struct tReportArgument {
    enum class tKind { kText, kTextPair, kValue, kProperty, kGUID, kLines };
    tKind kind;
    u32 usage;
    tNameView first{};
    tNameView second{};
    u32 value = 0;
    const tGUID* guid = nullptr;
    std::span<const u32> lines{};
};

inline tReportArgument textItem(u32 usage, tNameView text) noexcept
{
    return {tReportArgument::tKind::kText, usage, text};
}
inline tReportArgument pairItem(u32 usage, tNameView a, tNameView b) noexcept
{
    return {tReportArgument::tKind::kTextPair, usage, a, b};
}
inline tReportArgument valueItem(u32 usage, u32 value) noexcept
{
    return {tReportArgument::tKind::kValue, usage, {}, {}, value};
}
inline tReportArgument propertyItem(u32 usage, i32 property) noexcept
{
    return {tReportArgument::tKind::kProperty, usage, {}, {}, static_cast<u32>(property)};
}
inline tReportArgument guidItem(u32 usage, const tGUID& guid) noexcept
{
    return {tReportArgument::tKind::kGUID, usage, {}, {}, 0, &guid};
}
inline tReportArgument linesItem(std::span<const u32> lines) noexcept
{
    return {tReportArgument::tKind::kLines, nUsage::kAnalogBusLine, {}, {}, 0, nullptr, lines};
}

// The one raise that every named raiser calls.
void raise(i32 code, const tGUID& driverGUID, std::initializer_list<tReportArgument> extras, tStatus2& status,
    const char* file, u32 line) noexcept;

// An error with the driver GUID under usage 1, null or not (registries, -200324).
void setErrorWithGUID(tStatus2& status, i32 code, const tGUID& guid, const char* file = __builtin_FILE(),
    u32 line = __builtin_LINE()) noexcept;

// Adds the driver GUID to an error that was raised without it.
void attachDriverGUID(const tGUID& driverGUID, tStatus2& status) noexcept;

#define QV_SITE const char *file = __builtin_FILE(), u32 line = __builtin_LINE()
// clang-format off
inline void raiseStatus200107(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusModuleMismatch, g, {}, s, file, line); }
inline void raiseStatus200175(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusModuleAbsent, g, {}, s, file, line); }
inline void raiseStatus200176(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusSwitchStateHeld, g, {}, s, file, line); }
inline void raiseStatus200177(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusFIFONotReady, g, {}, s, file, line); }
inline void raiseStatus200178(const tGUID& g, u32 a, u32 b, tStatus2& s, QV_SITE) noexcept { raise(kStatusTimingMismatch, g, {valueItem(nUsage::kTimingValueA, a), valueItem(nUsage::kTimingValueB, b)}, s, file, line); }
inline void raiseStatus200179(const tGUID& g, tNameView a, tNameView b, tStatus2& s, QV_SITE) noexcept { raise(kStatusAlreadyConnected, g, {pairItem(nUsage::kChannelPair, a, b)}, s, file, line); }
inline void raiseStatus200180(const tGUID& g, tNameView a, tNameView b, tStatus2& s, QV_SITE) noexcept { raise(kStatusNoFreeRoute, g, {pairItem(nUsage::kChannelPair, a, b)}, s, file, line); }
inline void raiseStatus200181(const tGUID& g, tNameView c, tStatus2& s, QV_SITE) noexcept { raise(kStatusChannelUnknown, g, {textItem(nUsage::kChannel, c)}, s, file, line); }
inline void raiseStatus200182(const tGUID& g, tNameView a, tNameView b, tStatus2& s, QV_SITE) noexcept { raise(kStatusNotConnected, g, {pairItem(nUsage::kChannelPair, a, b)}, s, file, line); }
inline void raiseStatus200183(const tGUID& g, tNameView c, tStatus2& s, QV_SITE) noexcept { raise(kStatusPathRevisits, g, {textItem(nUsage::kChannel, c)}, s, file, line); }
inline void raiseStatus200184(const tGUID& g, tNameView a, tNameView b, tStatus2& s, QV_SITE) noexcept { raise(kStatusHopConnected, g, {pairItem(nUsage::kChannelPair, a, b)}, s, file, line); }
inline void raiseStatus200185(const tGUID& g, tNameView a, tNameView b, tStatus2& s, QV_SITE) noexcept { raise(kStatusHopImpossible, g, {pairItem(nUsage::kChannelPair, a, b)}, s, file, line); }
inline void raiseStatus200186(const tGUID& g, tNameView c, tStatus2& s, QV_SITE) noexcept { raise(kStatusHopNotRouting, g, {textItem(nUsage::kChannel, c)}, s, file, line); }
inline void raiseStatus200187(const tGUID& g, tNameView c, tStatus2& s, QV_SITE) noexcept { raise(kStatusSameChannel, g, {textItem(nUsage::kChannel, c)}, s, file, line); }
inline void raiseStatus200188(const tGUID& g, tNameView a, tNameView b, tNameView sourceA, tNameView sourceB, tStatus2& s, QV_SITE) noexcept { raise(kStatusSourceConflict, g, {pairItem(nUsage::kChannelPair, a, b), pairItem(nUsage::kPairSources, sourceA, sourceB)}, s, file, line); }
inline void raiseStatus200189(const tGUID& g, tNameView c, tStatus2& s, QV_SITE) noexcept { raise(kStatusEndpointRouting, g, {textItem(nUsage::kChannel, c)}, s, file, line); }
inline void raiseStatus200191(const tGUID& g, tNameView settings, tNameView device, tStatus2& s, QV_SITE) noexcept { raise(kStatusTopologyMismatch, g, {textItem(nUsage::kSettingsTopology, settings), textItem(nUsage::kDeviceTopology, device)}, s, file, line); }
inline void raiseStatus200193(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusUnsupported, g, {}, s, file, line); }
inline void raiseStatus200196(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusScanEndsEarly, g, {}, s, file, line); }
inline void raiseStatus200200(const tGUID& g, tNameView c, tStatus2& s, QV_SITE) noexcept { raise(kStatusChannelInUse, g, {textItem(nUsage::kChannel, c)}, s, file, line); }
inline void raiseStatus200209(const tGUID& g, tNameView a, tNameView b, tStatus2& s, QV_SITE) noexcept { raise(kStatusRouteSearchTooLong, g, {pairItem(nUsage::kChannelPair, a, b)}, s, file, line); }
inline void raiseStatus200202(const tGUID& g, tNameView relay, tStatus2& s, QV_SITE) noexcept { raise(kStatusRelayUnknown, g, {textItem(nUsage::kRelay, relay)}, s, file, line); }
inline void raiseStatus200205(const tGUID& g, tNameView name, tStatus2& s, QV_SITE) noexcept { raise(kStatusTopologyWithoutScan, g, {textItem(nUsage::kRefusedName, name)}, s, file, line); }
inline void raiseStatus200355(const tGUID& g, tNameView c, tStatus2& s, QV_SITE) noexcept { raise(kStatusSharingNotCapable, g, {textItem(nUsage::kChannel, c), propertyItem(nUsage::kProperty, kPropertyAnalogBusSharing)}, s, file, line); }
inline void raiseStatus200377(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusNotAChannel, g, {}, s, file, line); }
inline void raiseStatus200636(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusNoTriggerAfterSelect, g, {}, s, file, line); }
inline void raiseStatus200637(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusNoSettleAfterOpen, g, {}, s, file, line); }
inline void raiseStatus200638(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusWaitAfterOpen, g, {}, s, file, line); }
inline void raiseStatus200639(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusOpenNotConnected, g, {}, s, file, line); }
inline void raiseStatus200640(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusTriggerAfterOpen, g, {}, s, file, line); }
inline void raiseStatus200671(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusDriveLimitExceeded, g, {}, s, file, line); }
inline void raiseStatus200674(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusPreviousCommandFailed, g, {}, s, file, line); }
inline void raiseStatus201298(const tGUID& g, tNameView c, i32 set, i32 conflicting, tStatus2& s, QV_SITE) noexcept { raise(kStatusRoutingWithSharing, g, {textItem(nUsage::kChannel, c), propertyItem(nUsage::kProperty, set), propertyItem(nUsage::kConflictingProperty, conflicting)}, s, file, line); }
inline void raiseStatus201352(const tGUID& g, tNameView c, std::span<const u32> lines, tStatus2& s, QV_SITE) noexcept { raise(kStatusLineExclusive, g, {textItem(nUsage::kChannel, c), linesItem(lines)}, s, file, line); }
inline void raiseStatus201436(const tGUID& g, tNameView c, std::span<const u32> lines, tStatus2& s, QV_SITE) noexcept { raise(kStatusLineModeConflict, g, {textItem(nUsage::kChannel, c), linesItem(lines)}, s, file, line); }
inline void raiseStatus200192(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusFIFOLoadMode, g, {}, s, file, line); }
inline void raiseStatus200194(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusModuleFault, g, {}, s, file, line); }
inline void raiseStatus200197(const tGUID& g, i32 property, tStatus2& s, QV_SITE) noexcept { raise(kStatusPropertyUnsupported, g, {propertyItem(nUsage::kProperty, property)}, s, file, line); }
inline void raiseStatus200199(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusResetBeforeScan, g, {}, s, file, line); }
inline void raiseStatus200201(const tGUID& g, u32 limit, tStatus2& s, QV_SITE) noexcept { raise(kStatusFIFOWordLimit, g, {valueItem(nUsage::kFIFOLimit, limit)}, s, file, line); }
inline void raiseStatus200203(const tGUID& g, u32 inPlace, u32 asked, tStatus2& s, QV_SITE) noexcept { raise(kStatusTriggerLineRouted, g, {valueItem(nUsage::kRoutingInPlace, inPlace), valueItem(nUsage::kRoutingAsked, asked)}, s, file, line); }
inline void raiseStatus200206(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusVOLXA2Routing, g, {}, s, file, line); }
inline void raiseStatus200818(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusModuleRegisterCheck, g, {}, s, file, line); }
inline void raiseStatus201355(const tGUID& g, const tGUID& other, u32 value, tStatus2& s, QV_SITE) noexcept { raise(kStatusCardCheckOwner, g, {guidItem(nUsage::kOtherOwner, other), valueItem(nUsage::kDeviceCheckD, value)}, s, file, line); }
inline void raiseStatus201416(const tGUID& g, u32 a, u32 b, u32 c, tStatus2& s, QV_SITE) noexcept { raise(kStatusCardCheckValues, g, {valueItem(nUsage::kDeviceCheckC, a), valueItem(nUsage::kDeviceCheckB, b), valueItem(nUsage::kDeviceCheckA, c)}, s, file, line); }
inline void raiseStatus201422(const tGUID& g, const tGUID& other, tStatus2& s, QV_SITE) noexcept { raise(kStatusCardHeldByOther, g, {guidItem(nUsage::kOtherOwner, other)}, s, file, line); }
inline void raiseStatus223145WithValue(const tGUID& g, u32 value, tStatus2& s, QV_SITE) noexcept { raise(kStatusCA3StatusBits, g, {valueItem(nUsage::kRegisterValue, value)}, s, file, line); }
inline void raiseStatus223145(const tGUID& g, tStatus2& s, QV_SITE) noexcept { raise(kStatusCA3StatusBits, g, {}, s, file, line); }
// clang-format on
#undef QV_SITE

}  // namespace nQVKOR100
