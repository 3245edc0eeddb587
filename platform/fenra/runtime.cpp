/*
 * Plays the framework's part around one supervisor. tPrimitiveTask creates the supervisor and
 * passes it the facade at initialize; through the facade the supervisor reaches the stream, whose
 * lock guards the recorded events, and a removal notice comes back the other way as a cancel and
 * release. The task's driving methods use the supervisor without a null check, so callers must
 * check supervisor() first and not drive the task after destroy().
 */
#include "platform/fenra/runtimeControl.h"

namespace nQVFENRA110 {

void tSoftwareActionStream::openForWriting(nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    std::lock_guard guard(lock_);
    open_ = true;
    ++openCount_;
}

void tSoftwareActionStream::write(const tSoftwareAction& action, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    std::lock_guard guard(lock_);
    if (!open_ || refuse_) {
        // When the stream is closed and also set to refuse, the closed state decides the code.
        status.setCode(open_ ? kStatusRefused : kStatusNotOpen, "qvholtk", __FILE__, __LINE__);
        return;
    }
    i32 code = 0;
    // The kind is the only guard for this downcast, so an action reporting kStatusEvent must be a
    // tSoftwareActionForStatusEvent.
    if (action.kind() == tSoftwareAction::tKind::kStatusEvent)
        code = static_cast<const tSoftwareActionForStatusEvent&>(action).code();
    events_.push_back({action.kind(), code});
}

void tSoftwareActionStream::close(nQVTESK100::tStatus2&) noexcept
{
    // The status is not consulted, so the stream closes even after a failure.
    std::lock_guard guard(lock_);
    open_ = false;
}

std::vector<tSoftwareActionStream::tEvent> tSoftwareActionStream::events() const
{
    std::lock_guard guard(lock_);
    return events_;
}

u32 tSoftwareActionStream::isDoneEvents() const
{
    std::lock_guard guard(lock_);
    u32 count = 0;
    for (const tEvent& event : events_) count += event.kind == tSoftwareAction::tKind::kIsDoneEvent ? 1 : 0;
    return count;
}

bool tSoftwareActionStream::isOpen() const
{
    std::lock_guard guard(lock_);
    return open_;
}

u32 tSoftwareActionStream::opens() const
{
    std::lock_guard guard(lock_);
    return openCount_;
}

void tSoftwareActionStream::clearEvents()
{
    std::lock_guard guard(lock_);
    events_.clear();
}

void tSoftwareActionStream::refuseWrites(bool refuse)
{
    std::lock_guard guard(lock_);
    refuse_ = refuse;
}

}  // namespace nQVFENRA110

namespace nQVFENRA100 {

using nQVTESK100::tStatus2;

void tRuntimeFacade::primitiveRemoved(tStatus2&) noexcept
{
    ++notices_;
    if (supervisor_ == nullptr) return;
    tStatus2 cancel;
    supervisor_->requestCancel(cancel);
    supervisor_->commitCancel(cancel);
    // A fresh status lets the release start clean even when cancelling failed; neither outcome
    // reaches the caller.
    tStatus2 release;
    supervisor_->releaseResource(release);
}

nQVULM100::tObject* tRuntimeFacade::getSoftwareActionStream(nQVULM100::tClassID, tStatus2&) noexcept
{
    return offerStream_ ? &stream_ : nullptr;
}

nQVULM100::tObject* tSupervisorMap::getSupervisor(u32 runtimePrimitiveID, tStatus2&) noexcept
{
    auto found = supervisors_.find(runtimePrimitiveID);
    return found == supervisors_.end() ? nullptr : found->second;
}

tPrimitiveTask::tPrimitiveTask(const char* className)
{
    i32 code = 0;
    object_ = nQVULM100::tClass::forName(className, code).newInstance(code);
    supervisor_ = nQVULM100::brokerCast<iPrimitiveSupervisor>(object_);
    facade_.setSupervisor(supervisor_);
}

tPrimitiveTask::~tPrimitiveTask() { destroy(); }

void tPrimitiveTask::destroy()
{
    // Makes a repeated call harmless, as the destructor calls this again after an explicit
    // destroy.
    if (object_ == nullptr) return;
    // Detached before deletion, so a later removal notice finds no supervisor to call.
    facade_.setSupervisor(nullptr);
    i32 code = 0;
    object_->getClass(code).deleteInstance(object_, code);
    object_ = nullptr;
    supervisor_ = nullptr;
}

void tPrimitiveTask::configure(const iPrimitiveSettings* settings, tStatus2& status)
{
    supervisor_->initialize(settings, &facade_, status);
    // Called even when initialize failed, so deploy receives the fatal status and has to handle it
    // itself.
    supervisor_->deploy(settings, status);
}

void tPrimitiveTask::reserve(iPrimitiveSupervisorMap& map, tStatus2& status)
{
    supervisor_->link(map, status);
    if (status.isFatal()) return;
    supervisor_->reserveResource(status);
    if (status.isFatal()) {
        // Cleanup gets its own status, so the caller keeps the code that made the reservation
        // fail.
        tStatus2 own;
        supervisor_->releaseResource(own);
        return;
    }
    supervisor_->linkResource(status);
}

u32 tPrimitiveTask::control(u32 code, tStatus2& status)
{
    tParameterBlock output;
    supervisor_->control(code, nullptr, &output, status);
    // Fewer than four bytes count as no answer, so a returned 0 may also be a real answer of 0.
    if (output.getSize() < sizeof(u32)) return 0;
    i32 read = 0;
    return output.getReader().readU32(read);
}

void tPrimitiveTask::release(tStatus2& status)
{
    // Separate statuses keep a failure in one step from stopping the later ones.
    tStatus2 unlinkResource;
    supervisor_->unlinkResource(unlinkResource);
    status.merge(unlinkResource);
    tStatus2 releaseResource;
    supervisor_->releaseResource(releaseResource);
    status.merge(releaseResource);
    tStatus2 unlink;
    supervisor_->unlink(unlink);
    status.merge(unlink);
}

void tPrimitiveTask::cancel(tStatus2& status)
{
    supervisor_->requestCancel(status);
    supervisor_->commitCancel(status);
}

}  // namespace nQVFENRA100
