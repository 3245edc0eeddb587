#include "package/staticObjects.h"

#include "command/commandSeeds.h"
#include "command/tCA1Command.h"
#include "command/tCA2CommandLatchingMicrowave.h"
#include "command/tCommonK54AndM42Command.h"
#include "command/tK2XCommand.h"
#include "command/tPXIA1Command.h"
#include "command/tVOLXA1Command.h"
#include "command/tVOLXA2Command.h"
#include "connectionState/tRelayActionsForDirectConnection.h"
#include "connectionState/tRelayNamesAndID.h"
#include "connectionState/tRelayState.h"
#include "connectionState/tSwitchChannels.h"
#include "interfaces/iCommand.h"
#include "lib/utils/tCloneableExternalizableVector.h"
#include "platform/ulm/tObject.h"
#include "status/tIntrinsicTypeReportable.h"

#include <utility>

namespace nQVKOR100 {
namespace {

using nQVULM100::tRegistration;

// One row of the table: what it builds and how it is taken down.
struct tInitializer {
    void (*build)() noexcept;
    void (*destroy)() noexcept;
};

// Registers the classes of a row in order and withdraws them in reverse order.
template <class... T> constexpr tInitializer classes() noexcept
{
    return {[]() noexcept { (tRegistration<T>::registerClass(), ...); },
        []() noexcept {
            void (*const withdraw[])() noexcept = {tRegistration<T>::unregisterClass...};
            for (u64 i = sizeof...(T); i-- > 0;) withdraw[i]();
        }};
}

// Builds a static object in its storage and destroys it.
template <auto& object> constexpr tInitializer staticObject() noexcept
{
    return {[]() noexcept { object.construct(); }, []() noexcept { object.destroy(); }};
}

// Registers the command seeds in the order of their table.
template <u64... Row> constexpr tInitializer seedClasses(std::index_sequence<Row...>) noexcept
{
    return classes<nCA2CommandSeeds::tCommandSeed<Row>...>();
}

using namespace nQVMERROW000;

constexpr tInitializer kInitializers[] = {
    classes<nQVTESK100::tSignedReportable, nQVTESK100::tUnsignedReportable, nQVTESK100::tTextReportable>(),
    // The relay directory, then the channel directory and the direct connections.
    classes<tAnalogBusLines, tRelayInformation>(),
    staticObject<gDefaultRelayInformation>(),
    classes<tRelayInformationMap>(),
    classes<tSwitchChannelData>(),
    staticObject<gDefaultSwitchChannelData>(),
    classes<tSwitchChannelDataMap, tChannelNamesVector>(),
    staticObject<gEmptyRelayActions>(),
    // The command classes, the seeds in the order of their table.
    classes<iCommand, tCA1Command, tCA2Command, tXX52Command, tXX53Command, tCA3Command, tPXIA1Command>(),
    seedClasses(std::make_index_sequence<nCA2CommandSeeds::kSeedCount>()),
    classes<tVOLXA2Command, tK2XCommand, tK23Command>(),
    // The relay state, its banks and their relays.
    classes<tRelayState, tRegisterBasedRelayState, tTesselRelayState, tRelayBankState, tRelayBankStateMap,
        tRelayStateData>(),
    staticObject<gDefaultRelayStateData>(),
    classes<tRelayStateDataMap>(),
    classes<tVOLXA1K51Command, tVOLXA1K52Command, tVOLXA1K53Command, tCA2K54Command, tCA2M42Command>(),
    classes<tCloneableExternalizableVector<nQVVEK100::tNString>, tCloneableExternalizableVector<nQVVEK100::tWString>,
        tCloneableExternalizableVector<i8>, tCloneableExternalizableVector<u8>, tCloneableExternalizableVector<i16>,
        tCloneableExternalizableVector<u16>, tCloneableExternalizableVector<i32>, tCloneableExternalizableVector<u32>,
        tCloneableExternalizableVector<i64>, tCloneableExternalizableVector<u64>>(),
};
constexpr u64 kRows = sizeof kInitializers / sizeof kInitializers[0];

u64 gBuiltRows = 0;

}  // namespace

void initializeStaticObjects() noexcept
{
    for (; gBuiltRows < kRows; ++gBuiltRows) kInitializers[gBuiltRows].build();
}

void destroyStaticObjects() noexcept
{
    for (; gBuiltRows > 0; --gBuiltRows) kInitializers[gBuiltRows - 1].destroy();
}

}  // namespace nQVKOR100
