// The framework's side of a task, for tests and the host: the software-action stream that records
// what supervisors post, the runtime facade that hands it out and passes on the registries' removal
// notice, a supervisor map, and a task that creates a supervisor by name and drives it in the
// framework's order. Never included by the driver.
#pragma once

#include "platform/fenra/iPrimitiveSupervisor.h"
#include "platform/fenra/softwareActions.h"

#include <map>
#include <mutex>
#include <vector>

namespace nQVFENRA110 {

class tSoftwareActionStream final
    : public nQVULM100::tBrokerClass<tSoftwareActionStream, iSoftwareActionStreamWritable> {
public:
    static constexpr const char* kClassName = "nQVFENRA110::tSoftwareActionStream";
    static constexpr i32 kStatusNotOpen = -51010;  // written while not open for writing
    static constexpr i32 kStatusRefused = -51011;  // the test made writes fail

    struct tEvent {
        tSoftwareAction::tKind kind;
        i32 code;  // of a status event; 0 for an is-done event
        friend bool operator==(const tEvent&, const tEvent&) = default;
    };

    void openForWriting(nQVTESK100::tStatus2& status) noexcept override;
    void write(const tSoftwareAction& action, nQVTESK100::tStatus2& status) noexcept override;
    void close(nQVTESK100::tStatus2& status) noexcept override;

    std::vector<tEvent> events() const;
    u32 isDoneEvents() const;
    bool isOpen() const;
    u32 opens() const;
    void clearEvents();
    // Every write fails with kStatusRefused while set.
    void refuseWrites(bool refuse);

private:
    mutable std::mutex lock_;
    std::vector<tEvent> events_;
    u32 openCount_ = 0;
    bool open_ = false;
    bool refuse_ = false;
};

}  // namespace nQVFENRA110

namespace nQVFENRA100 {

class tRuntimeFacade final : public iRuntimeFacade {
public:
    // The removal notice cancels the task's supervisor and makes it release what it holds.
    void primitiveRemoved(nQVTESK100::tStatus2& status) noexcept override;
    nQVULM100::tObject* getSoftwareActionStream(nQVULM100::tClassID, nQVTESK100::tStatus2&) noexcept override;

    nQVFENRA110::tSoftwareActionStream& stream() { return stream_; }
    void setSupervisor(iPrimitiveSupervisor* supervisor) { supervisor_ = supervisor; }
    u32 removalNotices() const { return notices_; }
    // While false the facade has no stream to hand out.
    void offerStream(bool offer) { offerStream_ = offer; }

private:
    nQVFENRA110::tSoftwareActionStream stream_;
    iPrimitiveSupervisor* supervisor_ = nullptr;
    u32 notices_ = 0;
    bool offerStream_ = true;
};

class tSupervisorMap final : public iPrimitiveSupervisorMap {
public:
    void add(u32 runtimePrimitiveID, nQVULM100::tObject* supervisor) { supervisors_[runtimePrimitiveID] = supervisor; }
    nQVULM100::tObject* getSupervisor(u32 runtimePrimitiveID, nQVTESK100::tStatus2&) noexcept override;

private:
    std::map<u32, nQVULM100::tObject*> supervisors_;
};

// One supervisor of a task, created by its registered class name and deleted through its class.
class tPrimitiveTask {
public:
    explicit tPrimitiveTask(const char* className);
    ~tPrimitiveTask();
    tPrimitiveTask(const tPrimitiveTask&) = delete;
    tPrimitiveTask& operator=(const tPrimitiveTask&) = delete;

    // Null when the class is unknown or no supervisor.
    iPrimitiveSupervisor* supervisor() const { return supervisor_; }
    nQVULM100::tObject* object() const { return object_; }
    tRuntimeFacade& facade() { return facade_; }

    // initialize, then deploy, with the same settings.
    void configure(const iPrimitiveSettings* settings, nQVTESK100::tStatus2& status);
    // link, reserveResource (followed by releaseResource when it fails), linkResource.
    void reserve(iPrimitiveSupervisorMap& map, nQVTESK100::tStatus2& status);
    // A control request without input; the u32 answer when the supervisor wrote one, else 0.
    u32 control(u32 code, nQVTESK100::tStatus2& status);
    // unlinkResource, releaseResource, unlink, each on a status of its own merged into `status`.
    void release(nQVTESK100::tStatus2& status);
    // requestCancel, then commitCancel.
    void cancel(nQVTESK100::tStatus2& status);
    // Deletes the supervisor now.
    void destroy();

private:
    tRuntimeFacade facade_;
    nQVULM100::tObject* object_ = nullptr;
    iPrimitiveSupervisor* supervisor_ = nullptr;
};

}  // namespace nQVFENRA100
