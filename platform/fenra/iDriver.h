// The device framework's driver interface: the framework creates a driver by its registered class
// name, hands it the driver GUID and the platform's device id, and then sends it numbered control
// requests, each with an input and an output block (either may be missing).
#pragma once

#include "platform/fenra/iControlParameterBlock.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tGUID.h"
#include "platform/ulm/tObject.h"

namespace nQVFENRA100 {

class iDriver : public virtual nQVULM100::tObject {
public:
    static nQVULM100::tClassID classID() noexcept { return &___classID; }
    static void* ___ORRINCast(iDriver* object, nQVULM100::tClassID id) noexcept
    {
        return id == classID() ? object : nQVULM100::tObject::___ORRINCast(object, id);
    }

    virtual void initialize(
        const nQVULM100::tGUID& driverGUID, u32 deviceID, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void control(u32 code, iControlParameterBlock* input, iControlParameterBlock* output,
        nQVTESK100::tStatus2& status) noexcept = 0;

private:
    static inline char ___classID = 0;
};

}  // namespace nQVFENRA100
