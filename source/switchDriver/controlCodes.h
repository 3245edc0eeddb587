// The numbered control requests of a switch driver, each defined once. Every code from 1000 to 1046
// has a name, also those that no handler of the driver core serves.
#pragma once

#include "platform/qvTypes.h"

namespace nQVKOR100 {

enum tControlCode : u32 {
    kControlNothing = 1000,  // accepted, nothing happens
    kControlNothingEither = 1001,
    kControlReload = 1002,
    kControlSerializeSwitchState = 1003,
    kControlConfigure = 1004,
    kControlDeploy = 1005,
    kControlGetRelayStates = 1006,
    kControlGetRelayCounts = 1007,
    kControlExecuteTerminalActions = 1008,
    kControlExecuteRelayActions = 1009,
    kControlExecuteSettled = 1010,
    kControlExecuteAndTestSettled = 1011,
    kControlSetCloseSettlingTime = 1012,
    kControlGetCloseSettlingTime = 1013,
    kControlFindPath = 1014,
    kControlSetFIFOOption = 1015,
    kControlGetFIFOOption = 1016,
    kControlSetSimulationMode = 1017,
    kControlGetSimulated = 1018,
    kControlSetChannelUsage = 1019,
    kControlResetSwitch = 1020,
    kControlGetTopologyName = 1021,
    kControlUnserved = 1022,  // no handler anywhere in the driver core
    kControlRecreatePrimitives = 1023,
    kControlGetTopologyAndPaths = 1024,
    kControlGetPowerDownLatch = 1025,
    kControlSetPowerDownLatch = 1026,
    kControlGetImmediateExecuteTime = 1027,
    kControlRelayCountOperation = 1028,
    kControlSetArchitectureFlag = 1029,
    kControlGetArchitectureFlag = 1030,
    kControlGetFIFOSpace = 1031,
    kControlGetArchitectureGeneration = 1032,
    kControlWriteFlashImage = 1033,
    kControlDumpFlash = 1034,
    kControlGetRelayDriveLimitOverride = 1035,
    kControlSetRelayDriveLimitOverride = 1036,
    kControlTesselDevice1037 = 1037,  // served by the Tessel device driver before the driver core
    kControlTesselDevice1038 = 1038,
    kControlTesselDevice1039 = 1039,
    kControlSetAnalogBusSharing = 1040,
    kControlGetAnalogBusSharing = 1041,
    kControlGetChannelUsage = 1042,
    kControlGetChannelCount = 1043,
    kControlReadMeasuredValue = 1044,
    kControlGetInsertionLoss = 1045,
    kControlGetRelayUsageCount = 1046,
};

inline constexpr u32 kFirstControlCode = kControlNothing;
inline constexpr u32 kLastControlCode = kControlGetRelayUsageCount;

}  // namespace nQVKOR100
