#include "package/staticObjects.h"

#include "connectionState/tRelayActionsForDirectConnection.h"
#include "connectionState/tRelayNamesAndID.h"
#include "connectionState/tRelayState.h"
#include "connectionState/tSwitchChannels.h"
#include "interfaces/iCommand.h"
#include "lib/utils/tCloneableExternalizableVector.h"
#include "platform/ulm/tObject.h"
#include "status/tIntrinsicTypeReportable.h"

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
    // The command classes.
    classes<iCommand>(),
    // The relay state, its banks and their relays.
    classes<tRelayState, tRegisterBasedRelayState, tTesselRelayState, tRelayBankState, tRelayBankStateMap,
        tRelayStateData>(),
    staticObject<gDefaultRelayStateData>(),
    classes<tRelayStateDataMap>(),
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
