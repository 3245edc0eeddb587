// The device framework's primitive supervisors: objects that the framework creates by class name
// for a task, hands their settings and drives through a fixed order of operations: initialize,
// deploy, link, reserveResource, linkResource, then control requests, and at the end
// unlinkResource, releaseResource, unlink. A cancelled task is ended with requestCancel and
// commitCancel. A failed reserveResource is followed by releaseResource all the same.
//
// Settings are broker objects too. Every settings class carries the framework's own part, a
// tPrimitiveSettings, which it writes and reads first: the runtime primitive id, the number under
// which the framework knows the supervisor that the settings are for.
#pragma once

#include "platform/fenra/iControlParameterBlock.h"
#include "platform/fenra/iRuntimeFacade.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tObject.h"

namespace nQVFENRA100 {

class iPrimitiveSettings : public nQVULM100::tBrokerClass<iPrimitiveSettings, nQVULM100::iCloneableExternalizable> {
public:
    static constexpr const char* kClassName = "nQVFENRA100::iPrimitiveSettings";
};

// The framework's part of every settings object: one u32.
class tPrimitiveSettings : public nQVULM100::tBrokerClass<tPrimitiveSettings, iPrimitiveSettings> {
public:
    static constexpr const char* kClassName = "nQVFENRA100::tPrimitiveSettings";

    u32 getRuntimePrimitiveID() const noexcept { return runtimePrimitiveID_; }
    void setRuntimePrimitiveID(u32 id) noexcept { runtimePrimitiveID_ = id; }

    void writeExternal(nQVULM100::iObjectWriter& writer, i32& status) const noexcept override
    {
        writer.writeU32(runtimePrimitiveID_, status);
    }
    void readExternal(nQVULM100::iObjectReader& reader, i32& status) noexcept override
    {
        u32 id = reader.readU32(status);
        if (status >= 0) runtimePrimitiveID_ = id;
    }

protected:
    tPrimitiveSettings() noexcept = default;
    tPrimitiveSettings(const tPrimitiveSettings&) noexcept = default;
    tPrimitiveSettings& operator=(const tPrimitiveSettings&) noexcept = default;

private:
    u32 runtimePrimitiveID_ = 0;
};

class iPrimitiveSupervisorMap;

class iPrimitiveSupervisor : public nQVULM100::tBrokerClass<iPrimitiveSupervisor, nQVULM100::tObject> {
public:
    static constexpr const char* kClassName = "nQVFENRA100::iPrimitiveSupervisor";

    // The settings may be null, or of another class than the supervisor expects.
    virtual void initialize(
        const iPrimitiveSettings* settings, iRuntimeFacade* facade, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void deploy(const iPrimitiveSettings* settings, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void link(iPrimitiveSupervisorMap& map, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void reserveResource(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void linkResource(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void unlinkResource(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseResource(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void unlink(nQVTESK100::tStatus2& status) noexcept = 0;
    // Either block may be null.
    virtual void control(u32 code, iControlParameterBlock* input, iControlParameterBlock* output,
        nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void requestCancel(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void commitCancel(nQVTESK100::tStatus2& status) noexcept = 0;
};

// The supervisors of a task by their runtime primitive ids.
class iPrimitiveSupervisorMap {
public:
    virtual ~iPrimitiveSupervisorMap() = default;
    // Null when no supervisor has that id.
    virtual nQVULM100::tObject* getSupervisor(u32 runtimePrimitiveID, nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVFENRA100
