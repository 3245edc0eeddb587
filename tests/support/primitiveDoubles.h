// Recording doubles of the command object, the immediate-mode primitive and the module status: each
// call is logged, in order, into one shared log, and each double can be told to end its calls with
// a code (negative: an error, positive: a warning).
#pragma once

#include "interfaces/iCommand.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iModuleStatus.h"
#include "status/tStatus.h"

#include <string>
#include <vector>

namespace nQVTest {

using tCallLog = std::vector<std::string>;

// The code comes with an empty description, as the codes of the primitives do.
inline void endWith(i32 code, nQVTESK100::tStatus2& status)
{
    // Passed by pointer and left as constructed, so the status gets a code, a component name and a
    // position, but no text.
    nQVTESK100::tStatus2Description description;
    // Zero leaves the status untouched, so a warning or error already in it survives a double that
    // has nothing to report.
    if (code != 0) status.setCode(code, "test double", __FILE__, __LINE__, &description);
}

class tRecordingCommand final : public nQVULM100::tBrokerClass<tRecordingCommand, nQVKOR100::iCommand> {
public:
    static constexpr const char* kClassName = "nQVTest::tRecordingCommand";

    // The log is held by reference: it must outlive the double, and doubles given the same log
    // interleave their entries in call order.
    explicit tRecordingCommand(tCallLog& log) : log_(log) { }

    void getImmediateCommands(
        u32, u32, u32, nQVKOR100::tSwitchState&, nQVKOR100::tCommandList&, nQVTESK100::tStatus2&) noexcept override
    {
        // Logged whatever the status holds, unlike a transition; the command list stays as it
        // came.
        log_.push_back("register words");
    }
    u32 getImmediateCommands(const nQVKOR100::tRelayActions&, nQVKOR100::tCommandList&, nQVKOR100::tSwitchState&, u32,
        nQVTESK100::tStatus2&) noexcept override
    {
        log_.push_back("relay actions");
        return 0;
    }
    void getScanningCommands(const nQVKOR100::tRelayActions&, nQVKOR100::tActionTableSpecification*,
        nQVKOR100::tCommandList&, nQVKOR100::tSwitchState&, nQVTESK100::tStatus2&) noexcept override
    {
        log_.push_back("scanning");
    }
    // Logs "transition <transition> <optimisation>" and appends the configured words.
    void getSwitchStateTransitionCommands(nQVKOR100::tCommandList& commands, nQVKOR100::tSwitchState&,
        nQVKOR100::tSwitchStateTransition transition, nQVKOR100::tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override
    {
        // A status that is already fatal leaves no log entry and no words, so a test can tell from
        // the log that an earlier error stopped the work.
        if (status.isFatal()) return;
        // The enumerators are logged as numbers: transition 1 with optimisation 0 gives
        // "transition 1 0".
        log_.push_back(std::string("transition ")
                           .append(std::to_string(static_cast<u32>(transition)))
                           .append(" ")
                           .append(std::to_string(static_cast<u32>(optimization))));
        // The words go in before the code is set, so a transition told to fail still leaves them
        // in the caller's list.
        for (u32 word : words) commands.pushBack(word);
        endWith(transitionCode, status);
    }
    u32 getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(nQVTESK100::tStatus2&) noexcept override { return 0; }

    // The write log shows words in decimal, so passing on just these defaults reads "write
    // 16777217 33554434".
    std::vector<u32> words = {0x01000001, 0x02000002};
    i32 transitionCode = 0;

private:
    tCallLog& log_;
};

class tRecordingImmediate final : public nQVKOR100::iImmediateModePrimitive {
public:
    explicit tRecordingImmediate(tCallLog& log) : log_(log) { }

    // Logs "write <word> <word> ...".
    void setCommands(const nQVKOR100::tCommandList& commands, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        std::string entry = "write";
        // An empty list is logged as "write" alone, which still differs from no write at all.
        for (u32 word : commands) entry.append(" ").append(std::to_string(word));
        log_.push_back(entry);
        // Set after logging, so a write that fails is in the log too.
        endWith(writeCode, status);
    }
    void setWFSCommand(const nQVKOR100::tCommandList&, nQVTESK100::tStatus2&) noexcept override
    {
        log_.push_back("write for settling");
    }
    u32 hasImmediateExecuteTime(nQVTESK100::tStatus2&) noexcept override { return 0; }
    // Not logged: a test reads the two fields, which hold the values of the last call made with a
    // non-fatal status.
    void setImmediateExecuteTime(u32 timeBase, u32 time, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        executeTimeBase = timeBase;
        executeTime = time;
    }
    // Leaves the recorded time and base as they are, so they can still be read after a clear.
    void clearImmediateExecuteTime(nQVTESK100::tStatus2&) noexcept override { }
    u32 needsSettleWait() const noexcept override { return settleWait; }
    u32 wroteWholeList() const noexcept override { return wholeList; }

    i32 writeCode = 0;
    // Returned as set, independent of writeCode; a test of a partly written list sets both.
    u32 wholeList = 1;  // what a failed write says of its list
    u32 settleWait = 0;
    u32 executeTime = 0;
    u32 executeTimeBase = 0;

private:
    tCallLog& log_;
};

class tRecordingModuleStatus final : public nQVKOR100::iModuleStatus {
public:
    explicit tRecordingModuleStatus(tCallLog& log) : log_(log) { }

    // The limit is dropped, but the entry's own text shows which overload was called; settleCode
    // does not apply here.
    void waitUntilSettled(u64, nQVTESK100::tStatus2& status) noexcept override
    {
        record("settle with limit", 0, status);
    }
    void waitUntilSettled(nQVTESK100::tStatus2& status) noexcept override { record("settle", settleCode, status); }
    void waitUntilNotBusy(u64, nQVTESK100::tStatus2& status) noexcept override { record("not busy", 0, status); }
    u32 isExpectedModule(nQVTESK100::tStatus2&) noexcept override { return 1; }
    void checkModule(nQVTESK100::tStatus2& status) noexcept override { record("check", 0, status); }
    void invalidate(nQVTESK100::tStatus2& status) noexcept override { record("invalidate", invalidateCode, status); }
    void restartSettleTimer(nQVTESK100::tStatus2& status) noexcept override { record("restart", 0, status); }

    i32 invalidateCode = 0;
    i32 settleCode = 0;

private:
    // The shared path of the logged calls: skip on a fatal status, log, then set the code. With
    // settleCode at an error, "settle" is logged and later calls given that same fatal status add
    // nothing.
    void record(const char* call, i32 code, nQVTESK100::tStatus2& status)
    {
        if (status.isFatal()) return;
        log_.push_back(call);
        endWith(code, status);
    }

    tCallLog& log_;
};

}  // namespace nQVTest
