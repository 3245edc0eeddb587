// What every immediate-mode primitive shares: the execute-time flag that selects the timed mode,
// in which the device's settling times are waited out in software instead of asking the module,
// and the software wait of one close settling time. The module status belongs to the driver's
// registry entries; the primitive only refers to it, and to its storages.
#pragma once

#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "registers/tRegisterField.h"

namespace nQVKOR100 {

class tImmediateModePrimitive : public iImmediateModePrimitive {
public:
    // Limits of the module waits between words, in microseconds.
    static constexpr u64 kShortWait = 10000;
    static constexpr u64 kLongWait = 10000000;

    explicit tImmediateModePrimitive(tModuleStatus& moduleStatus) noexcept : moduleStatus_(moduleStatus) { }

    u32 hasImmediateExecuteTime(tStatus2& status) noexcept override { return status.isFatal() ? 0 : timed_; }
    void setImmediateExecuteTime(u32 timeBase, u32 time, tStatus2& status) noexcept override;
    void clearImmediateExecuteTime(tStatus2& status) noexcept override;

    u32 immediateExecuteTime() const noexcept { return executeTime_; }
    u32 wroteWholeList() const noexcept override { return wholeList_; }

protected:
    tModuleStatus& moduleStatus() const noexcept { return moduleStatus_; }
    // Waits one close settling time in software; an unset one waits the larger settling time, or
    // nothing when that is unset too.
    void waitCloseSettlingTime(tStatus2& status) const noexcept;
    // Spins the time in the module status's poll intervals, so that the wait holds in any context.
    void waitMicroseconds(u32 time, tStatus2& status) const noexcept;

    // A list starts with this many words to go to the module, the last of them at index
    // `toWrite - 1`; a wait that runs out before that word stops the list short of it.
    void beginList(u64 toWrite) noexcept
    {
        toWrite_ = toWrite;
        wholeList_ = toWrite == 0 ? 1 : 0;
    }
    // After the word at `index` went to the module.
    void noteWritten(u64 index, const tStatus2& status) noexcept
    {
        if (index + 1 >= toWrite_) noteAllWritten(status);
    }
    void noteAllWritten(const tStatus2& status) noexcept
    {
        if (status.isNotFatal()) wholeList_ = 1;
    }
    // The index after the last word of the list that `writes` says goes to the module.
    template <class Writes> static u64 endOfWrites(const tCommandList& commands, Writes&& writes) noexcept
    {
        for (u64 end = commands.size(); end > 0; --end)
            if (writes(commands[end - 1])) return end;
        return 0;
    }

private:
    u64 toWrite_ = 0;
    u32 wholeList_ = 0;
    u32 executeTime_ = 0;
    u32 timed_ = 0;
    tModuleStatus& moduleStatus_;
};

}  // namespace nQVKOR100
