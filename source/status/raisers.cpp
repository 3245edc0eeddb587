#include "status/raisers.h"

#include "status/tIntrinsicTypeReportable.h"

namespace nQVKOR100 {

using nQVTESK100::tGUIDReportable;
using nQVTESK100::tPropertyIDReportable;
using nQVTESK100::tTextReportable;
using nQVTESK100::tUnsignedReportable;
using nQVVEK100::tWString;

namespace {

void addItem(tStatus2DescriptionBuilder& builder, const tReportArgument& argument) noexcept
{
    tStatus2& own = builder.status;
    using tKind = tReportArgument::tKind;
    switch (argument.kind) {
    case tKind::kText: {
        tTextReportable item(tWString(argument.first), own);
        builder.addReportItem(argument.usage, item, own);
        break;
    }
    case tKind::kTextPair: {
        nQVVEK100::tVector<tWString> pair;
        pair.pushBack(tWString(argument.first));
        pair.pushBack(tWString(argument.second));
        tTextReportable item(pair, own);
        builder.addReportItem(argument.usage, item, own);
        break;
    }
    case tKind::kValue: {
        tUnsignedReportable item(argument.value, own);
        builder.addReportItem(argument.usage, item, own);
        break;
    }
    case tKind::kProperty: {
        tPropertyIDReportable item(static_cast<i32>(argument.value), own);
        builder.addReportItem(argument.usage, item, own);
        break;
    }
    case tKind::kGUID:
        if (!argument.guid->isNull()) {
            tGUIDReportable item(*argument.guid, own);
            builder.addReportItem(argument.usage, item, own);
        }
        break;
    case tKind::kLines:
        for (u32 line : argument.lines) {
            tUnsignedReportable item(line, own);
            builder.addReportItem(argument.usage, item, own);
        }
        break;
    }
}

}  // namespace

void raise(i32 code, const tGUID& driverGUID, std::initializer_list<tReportArgument> extras, tStatus2& status,
    const char* file, u32 line) noexcept
{
    tStatus2DescriptionBuilder builder;
    if (!driverGUID.isNull()) {
        tGUIDReportable item(driverGUID, builder.status);
        builder.addReportItem(nUsage::kDriverGUID, item, builder.status);
    }
    for (const tReportArgument& argument : extras) addItem(builder, argument);
    if (status.isNotFatal()) status.setCode(code, kComponent, file, line, &builder);
}

void setErrorWithGUID(tStatus2& status, i32 code, const tGUID& guid, const char* file, u32 line) noexcept
{
    tStatus2DescriptionBuilder builder;
    tGUIDReportable item(guid, builder.status);
    builder.addReportItem(nUsage::kDriverGUID, item, builder.status);
    status.setCode(code, kComponent, file, line, &builder);
}

void attachDriverGUID(const tGUID& driverGUID, tStatus2& status) noexcept
{
    if (status.isNotFatal() || driverGUID.isNull()) return;
    nQVTESK100::tStatus2Description* description = status.getDescription();
    if (description == nullptr) return;
    tStatus2 own;
    u64 index = 0;
    if (description->findMatchingUsageType(nUsage::kDriverGUID, index, own, 0) != 0) return;
    tGUIDReportable item(driverGUID, own);
    description->addReportItem(nUsage::kDriverGUID, item, own);
}

}  // namespace nQVKOR100
