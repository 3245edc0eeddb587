// The device framework's software actions: events that a supervisor posts, from any thread, into
// the software-action stream of its task. A stream is opened for writing before the first event
// and closed after the last; writing is thread-safe.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tObject.h"
#include "platform/vek/memory.h"

namespace nQVFENRA110 {

class tSoftwareAction : public nQVVEK100::tKernelObject {
public:
    enum class tKind : u32 { kStatusEvent = 1, kIsDoneEvent = 2 };

    virtual ~tSoftwareAction() = default;
    tKind kind() const noexcept { return kind_; }

protected:
    explicit tSoftwareAction(tKind kind) noexcept : kind_(kind) { }

private:
    tKind kind_;
};

// Carries the code of the status it was built from.
class tSoftwareActionForStatusEvent : public tSoftwareAction {
public:
    explicit tSoftwareActionForStatusEvent(const nQVTESK100::tStatus2& reported) noexcept
        : tSoftwareAction(tKind::kStatusEvent), code_(reported.getCode())
    {
    }
    i32 code() const noexcept { return code_; }

private:
    i32 code_;
};

class tSoftwareActionForIsDoneEvent : public tSoftwareAction {
public:
    tSoftwareActionForIsDoneEvent() noexcept : tSoftwareAction(tKind::kIsDoneEvent) { }
};

class iSoftwareActionStreamWritable
    : public nQVULM100::tBrokerClass<iSoftwareActionStreamWritable, nQVULM100::tObject> {
public:
    static constexpr const char* kClassName = "nQVFENRA110::iSoftwareActionStreamWritable";

    virtual void openForWriting(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void write(const tSoftwareAction& action, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void close(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVFENRA110
