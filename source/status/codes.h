// Status codes of the driver. Errors are negative, warnings positive; each code is named once here,
// beside its kin.
#pragma once

#include "platform/qvTypes.h"

namespace nQVKOR100 {

// The component tag recorded with every code the driver sets.
inline constexpr const char* kComponent = "qvkork";

// Codes shared with the maker's libraries.
inline constexpr i32 kStatusVersionOrder = -50000;  // caller's highest version below its lowest
inline constexpr i32 kStatusNoDevice = -50002;  // a driver that is not simulated has no device
inline constexpr i32 kStatusDeviceUnknown = -50004;  // no such device, or no communicator to reach it
inline constexpr i32 kStatusBadIdentifierText = -50005;  // a child device's identifier text is empty or too long
inline constexpr i32 kStatusNoDeviceTree = -50101;  // the platform has no device tree
inline constexpr i32 kStatusMissing = -50104;  // a device attribute or a supervisor's settings is missing
inline constexpr i32 kStatusBufferTooSmall = -50150;  // a folded name does not fit its buffer
inline constexpr i32 kStatusSerialAccessNotMade =
    kStatusBufferTooSmall;  // no bus handler, serial line or device for it
inline constexpr i32 kStatusCountTooLarge = -50175;  // a 64-bit count or size does not fit in 32 bits
inline constexpr i32 kStatusVersionTooNew = -50252;  // caller's lowest version above our current one
inline constexpr i32 kStatusVersionTooOld = -50253;  // caller's highest version below our oldest compatible
inline constexpr i32 kStatusParentRemoving = -50300;  // a child device asked of a parent that is going away
inline constexpr i32 kStatusChildNotCreated = -50303;  // a child device's key is taken, or its device object failed
inline constexpr i32 kStatusOutOfMemory = -50352;  // an allocation, insertion or sync object failed
inline constexpr i32 kStatusDeviceTimedOut = -50400;  // a device did not answer in time, or said it failed
inline constexpr i32 kStatusAbstractClass = -88306;  // an abstract class was asked for an object
inline constexpr i32 kStatusWrongClass = -89000;  // an object is not of the expected class

// Switch-driver errors.
inline constexpr i32 kStatusEntryHeld = -200022;  // a registry entry is held by another user
inline constexpr i32 kStatusDriveLimitOverrideTooLow = -200077;  // a relay drive limit override below -2
inline constexpr i32 kStatusModuleMismatch = -200107;
inline constexpr i32 kStatusModuleAbsent = -200175;
inline constexpr i32 kStatusSwitchStateHeld = -200176;
inline constexpr i32 kStatusFIFONotReady = -200177;
inline constexpr i32 kStatusTimingMismatch = -200178;
inline constexpr i32 kStatusAlreadyConnected = -200179;  // the ends of a connect are connected already
inline constexpr i32 kStatusNoFreeRoute = -200180;
inline constexpr i32 kStatusChannelUnknown = -200181;
inline constexpr i32 kStatusNotConnected = -200182;
inline constexpr i32 kStatusPathRevisits = -200183;  // a given path visits a channel twice
inline constexpr i32 kStatusHopConnected = -200184;  // a hop of a given path is connected already
inline constexpr i32 kStatusHopImpossible = -200185;  // a hop of a given path has no direct connection
inline constexpr i32 kStatusHopNotRouting = -200186;  // an inner channel is not reserved for routing
inline constexpr i32 kStatusSameChannel = -200187;
inline constexpr i32 kStatusSourceConflict = -200188;
inline constexpr i32 kStatusEndpointRouting = -200189;  // an end of a connection is reserved for routing
inline constexpr i32 kStatusPathNotEstablished = -200190;
inline constexpr i32 kStatusTopologyMismatch = -200191;
inline constexpr i32 kStatusFIFOLoadMode = -200192;  // VOLX A2 FIFO commands loaded in a mode other than 1
inline constexpr i32 kStatusUnsupported = -200193;
inline constexpr i32 kStatusModuleFault = -200194;  // module status bit 8 set on a live module
inline constexpr i32 kStatusScanEndsEarly = -200196;  // a scan list ends where its pattern needs an action
inline constexpr i32 kStatusPropertyUnsupported = -200197;
inline constexpr i32 kStatusResetBeforeScan = -200199;  // K54 and M42 scanning with relays closed
inline constexpr i32 kStatusFIFOWordLimit = -200201;  // more command words than the FIFO holds
inline constexpr i32 kStatusTimeout = -200221;  // the module did not reach the awaited state (busy, settled) in time
inline constexpr i32 kStatusTriggerLineRouted = -200203;  // a trigger line is already routed otherwise
inline constexpr i32 kStatusVOLXA2Routing = -200206;
inline constexpr i32 kStatusTriggerRouteRefused = -200224;  // the interconnect refused or failed a trigger route
inline constexpr i32 kStatusTriggerRouteTaken = -200225;  // the interconnect has the trigger line in use
inline constexpr i32 kStatusInterconnectFailed = -200226;
inline constexpr i32 kStatusChannelInUse = -200200;
// A route search gave up before it could find a route or rule one out: the topology asks for more
// work than one request may take.
inline constexpr i32 kStatusRouteSearchTooLong = -200209;
inline constexpr i32 kStatusRelayUnknown = -200202;
inline constexpr i32 kStatusTopologyWithoutScan = -200205;  // the topology has no scan lists
inline constexpr i32 kStatusReloadWhileDeployed = -200324;
inline constexpr i32 kStatusSharingNotCapable = -200355;
inline constexpr i32 kStatusNotAChannel = -200377;  // a scan list names a relay where a channel belongs
inline constexpr i32 kStatusNoTriggerAfterSelect = -200636;  // a channel select not followed by its trigger
inline constexpr i32 kStatusNoSettleAfterOpen = -200637;  // an open not followed by a settle
inline constexpr i32 kStatusWaitAfterOpen = -200638;  // an open followed by a wait for trigger
inline constexpr i32 kStatusOpenNotConnected = -200639;  // an open of a channel other than the connected one
inline constexpr i32 kStatusTriggerAfterOpen = -200640;  // an open followed by a generate trigger
inline constexpr i32 kStatusDriveLimitExceeded = -200671;
inline constexpr i32 kStatusPreviousCommandFailed = -200674;
inline constexpr i32 kStatusModuleRegisterCheck = -200818;
inline constexpr i32 kStatusSimulatedCard = -200856;  // leaving simulation on a device whose card is simulated
inline constexpr i32 kStatusRoutingWithSharing = -201298;  // reserved for routing together with sharing
inline constexpr i32 kStatusLineExclusive = -201352;  // an analog-bus line is held exclusively elsewhere
inline constexpr i32 kStatusPoolNotUsable = -201353;  // an analog-bus pool with a link to no carrier, or that lost one
inline constexpr i32 kStatusCardCheckOwner = -201355;  // the Tessel device driver's card check
inline constexpr i32 kStatusCardChanged = -201404;  // the card in a slot no longer matches its record
inline constexpr i32 kStatusLinksChanged = -201405;  // an expansion link is not as it was at start
inline constexpr i32 kStatusRelayCountsPending = -201406;  // the carrier still reports its relay counts pending
inline constexpr i32 kStatusCardCheckValues = -201416;
inline constexpr i32 kStatusCardHeldByOther = -201422;
inline constexpr i32 kStatusLineModeConflict = -201436;  // an analog-bus line is shared in another mode

// Driver internals.
inline constexpr i32 kStatusInvalidArgument = -223100;  // an argument, selector or state not handled
inline constexpr i32 kStatusCallerBufferShort = -223101;  // the size needed was written to the caller first
inline constexpr i32 kStatusNoCommand = -223102;
inline constexpr i32 kStatusNoHandler = -223103;
inline constexpr i32 kStatusNoWaitTriggerWord = -223104;  // a wait placeholder with no routed trigger source
inline constexpr i32 kStatusNoGenerateTriggerWord = -223105;  // a generate placeholder with no routed line
inline constexpr i32 kStatusNoEntry = -223106;  // no registry entry for the GUID
inline constexpr i32 kStatusNotHeld = -223112;  // releasing what the entry does not hold
inline constexpr i32 kStatusNotMUXCommon = -223113;
inline constexpr i32 kStatusFieldOverflow = -223114;  // a value wider than its register field
inline constexpr i32 kStatusNoDigitalResource = -223119;  // the pool holds no digital resource of the device
inline constexpr i32 kStatusRegistryWithoutLock = -223118;
inline constexpr i32 kStatusNoTriggerWaitQuery = -223122;  // the module cannot tell that it waits for a trigger
inline constexpr i32 kStatusScanLockBusy = -223126;  // another scan holds the high-voltage analog bus
inline constexpr i32 kStatusScanOutOfPattern = -223135;  // a scan action that the scan pattern does not allow
inline constexpr i32 kStatusEmptyScanList = -223136;
inline constexpr i32 kStatusUnknownBreakMode = -223138;  // an open without a settle, under a break mode not told apart
inline constexpr i32 kStatusBadLineMode = -223142;  // a digital line mode other than input (1) or output (2)
inline constexpr i32 kStatusDelayTooLong = -223143;  // a scan delay beyond what the timing register holds
inline constexpr i32 kStatusCA3StatusBits = -223145;  // exactly one of the CA3 status bits 14 and 15 set
inline constexpr i32 kStatusActionsBeyondTable = -223146;  // more relay actions than the table has rows for
inline constexpr i32 kStatusLoaderLoaded = -223148;  // a driver loader initialised a second time
// No device where one is needed: a flash chip without one or initialised twice, a device id that the
// device tree does not know.
inline constexpr i32 kStatusNoUsableDevice = -223149;
inline constexpr i32 kStatusLoaderEmpty = -223150;  // a driver loader asked before it loaded a driver
inline constexpr i32 kStatusFlashVerify = -223151;  // a flash image read back differs from what was written
inline constexpr i32 kStatusFlashRange = -223152;  // flash addresses beyond the chip or below its programmable part
inline constexpr i32 kStatusImageTooLarge = -223153;  // a firmware image larger than the flash area it goes to
inline constexpr i32 kStatusFlashNullBuffer = -223154;
inline constexpr i32 kStatusNoDeviceBus = -223156;  // a Tessel device's object used before it has its bus
inline constexpr i32 kStatusNoDriveRefusal = -223157;  // a refused relay drive that no power flag explains
inline constexpr i32 kStatusNoFlashChip = -223163;  // a slot flash access where no chip answered

// The carrier.
inline constexpr i32 kStatusCarrierRefused = -225400;  // too early, wrong state, missing entry, bad index
inline constexpr i32 kStatusCarrierNoStream = -225401;  // a block the request needs, a bus or a map is missing
inline constexpr i32 kStatusNoSuchDevice = -225402;  // no device of that id on the carrier
inline constexpr i32 kStatusNoSuchCard = -225403;  // a card number outside the cards of a command FIFO
inline constexpr i32 kStatusBankOutOfRange = -225404;  // a bank index above the card's highest bank
inline constexpr i32 kStatusCardNotEnumerated = -225405;  // a card's values asked before it was enumerated
inline constexpr i32 kStatusCarrierNotSimulated = -225411;  // a simulated card on a carrier that is not simulated
inline constexpr i32 kStatusCardNotSimulated = -225412;  // a card set up as simulated that is not marked so
inline constexpr i32 kStatusPowerNotReserved = -225409;  // releasing more power than is reserved
inline constexpr i32 kStatusSessionNotHeld = -225415;  // an analog-bus pool's session is not the caller's
inline constexpr i32 kStatusSessionHeldAlready = -225416;  // the caller holds the session already
inline constexpr i32 kStatusCarrierIdsExhausted = -225417;  // every carrier id has been given
inline constexpr i32 kStatusSlotInUse = -225422;  // a slot already belongs to a device
inline constexpr i32 kStatusLineOutOfRange = -225423;  // an analog-bus line index of 20 or more
inline constexpr i32 kStatusLineFree = -225424;  // giving back a line that nobody claims
inline constexpr i32 kStatusClaimNotHeld = -225425;  // giving back a claim that the owner does not have
inline constexpr i32 kStatusNoSuchSlot = -225426;  // slot 0, a slot beyond the carrier, or one without its primitive
inline constexpr i32 kStatusNoCardFlash = -225429;  // a slot whose flash chip did not answer
inline constexpr i32 kStatusUnknownPowerClass = -225433;  // a power class the carrier's tables lack
inline constexpr i32 kStatusPowerStillReserved = -225435;  // a budget taken down while power is reserved
inline constexpr i32 kStatusPowerOverLimit = -225436;  // a reservation beyond the budget's limit
inline constexpr i32 kStatusIdleRelayWord = -225437;  // a relay word that changes none of its four relays
inline constexpr i32 kStatusCarrierNotReady = -235403;  // the board did not report ready in time
inline constexpr i32 kStatusThreadNotStarted = -235404;  // a FIFO thread already running, or not after its start
inline constexpr i32 kStatusThreadNotStopped = -235405;  // a FIFO thread still running after its stop
inline constexpr i32 kStatusThreadTimeout = -235406;  // a FIFO thread stayed busy, or its FIFO full
inline constexpr i32 kStatusThreadNotLent = -235407;  // giving back a FIFO thread that is not lent
inline constexpr i32 kStatusExpansionFaultA = -235409;  // expansion-bus fault with register 0x184 bit 29
inline constexpr i32 kStatusExpansionFaultB = -235410;  // expansion-bus fault with register 0x184 bit 28
inline constexpr i32 kStatusExpansionFault = -235411;  // expansion-bus fault without detail
inline constexpr i32 kStatusExpansionClosed = -235413;  // an id request on a closed expansion bus
inline constexpr i32 kStatusExpansionState = -235414;  // an invalid link state, or an answer on no link
inline constexpr i32 kStatusExpansionStopped = -235415;  // an id request while the bus is held stopped
inline constexpr i32 kStatusNoFreeThread = -235416;  // every FIFO thread of the carrier is lent
inline constexpr i32 kStatusSlotBusy = -235417;  // a slot routed while its busy bit is set
inline constexpr i32 kStatusRelayCountTimeout = -235418;  // relay counting did not finish, or failure kind 13
inline constexpr i32 kStatusRelayCountFailure12 = -235419;  // relay counting failed with kind bit 12
inline constexpr i32 kStatusRelayCountFailure11 = -235420;  // relay counting failed with kind bit 11
inline constexpr i32 kStatusRelayCountFailure = -235421;  // relay counting failed without a kind

// Register maps, timers, flash access and the register library.
inline constexpr i32 kStatusNoBus = kStatusNoDevice;  // a register map was given no bus
inline constexpr i32 kStatusBadRegister = -50003;  // a register, field or address code the map lacks
inline constexpr i32 kStatusValueTooWide = kStatusBadIdentifierText;  // a value wider than its field
inline constexpr i32 kStatusNotNow = -50006;  // a stopwatch started twice; the platform may not wait now
inline constexpr i32 kStatusNotReadable = -50009;
inline constexpr i32 kStatusNotWritable = -50012;
inline constexpr i32 kStatusTimeoutNotStarted = -50104;
inline constexpr i32 kStatusClockWentBack = 50202;  // warning: a time base read below a start value
inline constexpr i32 kStatusWaitNotConfigured = -223158;  // a field wait has no timer or no source
inline constexpr i32 kStatusFlashTimeout = -233104;  // a flash command or access mode did not come
inline constexpr i32 kStatusFlashManufacturer = -233105;  // the flash chip's manufacturer is not served
inline constexpr i32 kStatusFlashDevice = -233106;  // the flash chip's device id is not served
inline constexpr i32 kStatusFlashSlotFault = -233107;  // the carrier reports a flash fault on the slot
inline constexpr i32 kStatusRegVersionTooOld = -240000;  // a client older than a map's oldest version
inline constexpr i32 kStatusRegVersionNewer = 240000;  // warning: a client newer than the map
inline constexpr i32 kStatusRefreshUnbuffered = 240001;  // warning: a refresh without the buffered flag
inline constexpr i32 kStatusRegMapNameTaken = -240003;
inline constexpr i32 kStatusMemMapNameTaken = -240004;
inline constexpr i32 kStatusNoRegMap = -240005;
inline constexpr i32 kStatusNoMemMap = -240006;
inline constexpr i32 kStatusBadVersionText = -240008;
inline constexpr i32 kStatusRegUnsupported = -240009;  // an operation that no map or memory provides
inline constexpr i32 kStatusWrongLength = -240014;  // a target gave back another number of items than asked
inline constexpr i32 kStatusOutsideRange = -240015;  // bytes outside a sector or a memory
inline constexpr i32 kStatusNothingToFlush = -240024;  // a name that no table holds
inline constexpr i32 kStatusVersionPartTooLarge = -240026;
inline constexpr i32 kStatusMissingBlock = -240031;  // a request's input or output block is missing
inline constexpr i32 kStatusNoBlockObject = -240034;
inline constexpr i32 kStatusBlockFlags = -240037;  // a block transfer without its direction flag

// Property ids carried by report items.
inline constexpr i32 kPropertyDriverValue = 8923;
inline constexpr i32 kPropertyFIFOValue = 6106;
inline constexpr i32 kPropertyAnalogBusSharing = 12190;
inline constexpr i32 kPropertyChannelUsage = 6372;

// Usage numbers of report items.
namespace nUsage {
inline constexpr u32 kChannel = 0;
inline constexpr u32 kDriverGUID = 1;
inline constexpr u32 kProperty = 43;
inline constexpr u32 kTimingValueA = 70;
inline constexpr u32 kTimingValueB = 71;
inline constexpr u32 kSettingsTopology = 72;
inline constexpr u32 kDeviceTopology = 73;
inline constexpr u32 kRefusedName = 74;
inline constexpr u32 kFIFOLimit = 75;
inline constexpr u32 kRelay = 76;
inline constexpr u32 kRoutingInPlace = 77;
inline constexpr u32 kRoutingAsked = 78;
inline constexpr u32 kChannelPair = 80;
inline constexpr u32 kPairSources = 192;
inline constexpr u32 kRegisterValue = 195;
inline constexpr u32 kDeviceCheckA = 233;
inline constexpr u32 kFailingSlot = 288;  // a slot that relay counting reports
inline constexpr u32 kConflictingProperty = 304;
inline constexpr u32 kAnalogBusLine = 401;
inline constexpr u32 kOtherOwner = 402;
inline constexpr u32 kDeviceCheckB = 403;
inline constexpr u32 kDeviceCheckC = 406;
inline constexpr u32 kDeviceCheckD = 407;
}  // namespace nUsage

}  // namespace nQVKOR100
