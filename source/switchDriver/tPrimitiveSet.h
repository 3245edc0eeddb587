// The seven objects of one device: the six primitives that a driver creates and the switch state
// that it loads. A set only points; whoever fills it decides who owns what (mostly the registries).
#pragma once

namespace nQVKOR100 {

class tModuleStatus;
class iImmediateModePrimitive;
class iFIFOPrimitive;
class iTimingPrimitive;
class iRelayCount;
class iReadHWRelayState;
class tSwitchState;

struct tPrimitiveSet {
    tModuleStatus* moduleStatus = nullptr;
    iImmediateModePrimitive* immediateMode = nullptr;
    iFIFOPrimitive* fifo = nullptr;
    iTimingPrimitive* timing = nullptr;
    iRelayCount* relayCount = nullptr;
    iReadHWRelayState* readHWRelayState = nullptr;
    tSwitchState* switchState = nullptr;
};

}  // namespace nQVKOR100
