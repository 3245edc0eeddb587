// The static-initialiser table: the module's static state, built at load in this order and taken
// down at unload in exactly the reverse order. Each numbered row is one initialiser; a row whose
// classes do not exist yet is empty (null).
#include "package/staticObjects.h"

#include "caps/tTesselCapabilitiesManagerGenerated.h"
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "carrier/caps/tCapabilitiesManager.h"
#include "carrier/driver/tCarrierDriver.h"
#include "carrier/utility/carrierIdLock.h"
#include "carrier/utility/tCarrierInfo.h"
#include "carrier/utility/tDeviceInfo.h"
#include "command/commandSeeds.h"
#include "command/tCA1Command.h"
#include "command/tCA2CommandLatchingMicrowave.h"
#include "command/tCommonK54AndM42Command.h"
#include "command/tK2XCommand.h"
#include "command/tPXIA1Command.h"
#include "command/tTesselDeviceCommand.h"
#include "command/tVOLXA1Command.h"
#include "command/tVOLXA2Command.h"
#include "connectionState/tRelayActionsForDirectConnection.h"
#include "connectionState/tRelayNamesAndID.h"
#include "connectionState/tRelayState.h"
#include "connectionState/tSwitchChannels.h"
#include "interfaces/iCommand.h"
#include "lib/utils/tCloneableExternalizableVector.h"
#include "registry/registries.h"
#include "status/tIntrinsicTypeReportable.h"
#include "supervisors/scanLock.h"
#include "supervisors/tFIFOSettings.h"
#include "supervisors/tFIFOSupervisor.h"
#include "supervisors/tSoftwareTriggerSettings.h"
#include "supervisors/tSoftwareTriggerSupervisor.h"
#include "supervisors/tTimingSettings.h"
#include "supervisors/tTimingSupervisor.h"
#include "switchDriver/ca1/tCA1Driver.h"
#include "switchDriver/ca2/tCA2Driver.h"
#include "switchDriver/ca3/tCA3Driver.h"
#include "switchDriver/chassisBusLock.h"
#include "switchDriver/chassisModules/tK2XDriver.h"
#include "switchDriver/chassisModules/tVOLXA1Driver.h"
#include "switchDriver/controller/tControllerModuleDrivers.h"
#include "switchDriver/loader/tCA2AndCA3DriverLoader.h"
#include "switchDriver/pxia1/tPXIA1Driver.h"
#include "switchDriver/tessel/tTesselDeviceDriver.h"
#include "switchDriver/volxa2/chassisBusUsers.h"
#include "switchDriver/volxa2/tVOLXA2Driver.h"
#include "topography/routingTopographies.h"

#include <utility>

namespace nQVKOR100 {
namespace {

// The 47 command seeds, registered in the order of their table.
template <class Rows> struct tSeedClassesOf;
template <u64... Row> struct tSeedClassesOf<std::index_sequence<Row...>> {
    using type = tClasses<nCA2CommandSeeds::tCommandSeed<Row>...>;
};
using tSeedClasses = tSeedClassesOf<std::make_index_sequence<nCA2CommandSeeds::kSeedCount>>::type;

using namespace nQVMERROW000;

constexpr tStaticInitializer kStaticInitializers[] = {
    countModuleReference,
    // 1: the registries of the supervisors' and the driver's primitives.
    row<tRegistryStep<iFIFOPrimitive>, tRegistryStep<iTimingPrimitive>, tRegistryStep<iImmediateModePrimitive>,
        tRegistryStep<tModuleStatus>>,
    // 2: the supervisors, with the global scan lock after the FIFO supervisor.
    row<tClasses<tFIFOSupervisor>, tScanLockStep, tClasses<tTimingSupervisor, tSoftwareTriggerSupervisor>>,
    // 3: the PXI and Volx drivers, and the chassis-bus user map of the VOLXA2 driver.
    row<tClasses<tCA2Driver, tCA2DriverPXI, tCA2DriverVOLX, tCA3Driver, tCA1Driver, tPXIA1Driver, tVOLXA2Driver>,
        tChassisBusLockStep, tChassisBusUsersStep>,
    // 4: the Volx module drivers, with the relay-count and read-back registries among them.
    row<tRegistryStep<iRelayCount>, tRegistryStep<iReadHWRelayState>,
        tClasses<tK21Driver, tK22Driver, tK23Driver, tVOLXA1Driver>>,
    // 5: the controller-module drivers, the loader, the carrier driver with the carrier-id lock, the
    // Tessel device driver.
    row<tClasses<tK62Driver, tK73Driver, tCA2AndCA3DriverLoader, nQVTESSEL100::tCarrierDriver>,
        nQVTESSEL100::tCarrierIdLockStep, tClasses<tTesselDeviceDriver>>,
    // 6: the global analog-bus manager.
    row<tStaticStep<nQVTESSEL100::gAnalogBussesManager>>,
    // 7: the routing topographies with their data locks.
    row<tClasses<nVOLXCA1::tTopography, nVOLXCA2::tTopography, nPXICA2::tTopography, nVOLXCA2NOFRONTTRIG::tTopography,
            nPXICA2NOFRONTTRIG::tTopography, nVOLXA2::tTopography, nPXIA1::tTopography, nPXIA1NOFRONTTRIG::tTopography>,
        tRoutingTopographiesStep>,
    // 8: the relay directory, with the default relay information.
    row<tClasses<tAnalogBusLines, tRelayInformation>, tStaticStep<gDefaultRelayInformation>,
        tClasses<tRelayInformationMap>>,
    // 9: the channel directory, with the default channel data, and the direct connections' empty list.
    row<tClasses<tSwitchChannelData>, tStaticStep<gDefaultSwitchChannelData>,
        tClasses<tSwitchChannelDataMap, tChannelNamesVector>, tStaticStep<gEmptyRelayActions>>,
    // 10: the switch-state registry.
    row<tRegistryStep<tSwitchState>>,
    // 11: the settings, the command classes, then the relay state, its banks and their relays, with the
    // default relay data.
    row<tClasses<tFIFOSettings, tTimingSettings>,
        tClasses<iCommand, tCA1Command, tCA2Command, tXX52Command, tXX53Command, tCA3Command, tPXIA1Command>,
        tSeedClasses, tClasses<tVOLXA2Command, tK2XCommand, tK23Command, tTesselDeviceCommand>,
        tClasses<tRelayState, tRegisterBasedRelayState, tTesselRelayState, tRelayBankState, tRelayBankStateMap,
            tRelayStateData>,
        tStaticStep<gDefaultRelayStateData>, tClasses<tRelayStateDataMap, tSoftwareTriggerSettings>,
        tClasses<tVOLXA1K51Command, tVOLXA1K52Command, tVOLXA1K53Command, tCA2K54Command, tCA2M42Command>>,
    // 12: the report items that the error raisers attach (the null GUID they compare with is a constant).
    row<tClasses<nQVTESK100::tSignedReportable, nQVTESK100::tUnsignedReportable, nQVTESK100::tTextReportable>>,
    // 13: the carrier's records with the default card and the null GUID, and the two capability caches.
    row<tClasses<nQVTESSEL100::tCardInfoMap, nQVTESSEL100::tDeviceInfo>, tStaticStep<nQVTESSEL100::gDefaultCardInfo>,
        tClasses<nQVTESSEL100::tDeviceInfoMap>, nQVTESSEL100::tGeneratedCapabilitiesCacheStep,
        tClasses<nQVTESSEL100::tGUID, nQVTESSEL100::tGUIDMap, nQVTESSEL100::tGUIDVector>,
        tStaticStep<nQVTESSEL100::gNullGUID>, nQVTESSEL100::tCapabilitiesCacheStep>,
    // 14: the serialisable vectors, then the carrier's card and carrier records.
    row<tClasses<tCloneableExternalizableVector<nQVVEK100::tNString>,
            tCloneableExternalizableVector<nQVVEK100::tWString>, tCloneableExternalizableVector<i8>,
            tCloneableExternalizableVector<u8>, tCloneableExternalizableVector<i16>,
            tCloneableExternalizableVector<u16>, tCloneableExternalizableVector<i32>,
            tCloneableExternalizableVector<u32>, tCloneableExternalizableVector<i64>,
            tCloneableExternalizableVector<u64>>,
        tClasses<nQVTESSEL100::tCardInfo, nQVTESSEL100::tCarrierInfo>>,
};

}  // namespace

std::span<const tStaticInitializer> staticInitializerTable() noexcept { return kStaticInitializers; }

}  // namespace nQVKOR100
