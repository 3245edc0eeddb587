// Threads and events of the platform layer.
//
// A thread runs the body it is given from the moment its controller is created until the body
// returns; the controller's `stop` waits for that. An event is an auto-reset event: a signal wakes
// one wait, or the next one when nobody waits, and a wait may be bounded in milliseconds. Under
// the virtual clock (timeControl.h) a bounded wait ends when the virtual clock passes its deadline.
#pragma once

#include "platform/qvTypes.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVVEK100 {

class iEvent : public tKernelObject {
public:
    static constexpr u32 kForever = 0xFFFFFFFF;

    virtual ~iEvent() = default;
    // 1 when the event was signalled, 0 when the wait ran out or the status holds an error.
    virtual u32 wait(u32 milliseconds, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void signal() noexcept = 0;
};

// Null with -50352 when the event cannot be made.
iEvent* eventOpen(nQVTESK100::tStatus2& status) noexcept;
void eventClose(iEvent* event) noexcept;

// The body of a thread; its owner deletes it, never the platform.
class iThread {
public:
    virtual void run() noexcept = 0;

protected:
    ~iThread() = default;
};

class iThreadController : public tKernelObject {
public:
    virtual ~iThreadController() = default;
    // Waits until the body has returned; the body must be told to return first.
    virtual void stop() noexcept = 0;
};

class tThreadControllerFactory {
public:
    // Starts the body on a thread of its own; null with -50352 when no thread can be made.
    static iThreadController* create(iThread& body, nQVTESK100::tStatus2& status) noexcept;
    // Stops the thread, then frees the controller.
    static void destroy(iThreadController* controller) noexcept;
};

}  // namespace nQVVEK100
