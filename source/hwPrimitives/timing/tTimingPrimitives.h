// The timing primitives: each turns a device's timing values into the module's timing registers,
// the advance-complete pulse and delay, the scan delay and the settling delay that the module's own
// sequencer uses in a scan. A value that is not set leaves its register field alone, except that
// the PXIA1 primitive always programs a delay. None owns its storages: the driver makes them before
// the primitive and deletes them after it.
#pragma once

#include "interfaces/iTimingPrimitive.h"
#include "registers/tRegisterField.h"
#include "registers/tTimingModeBitField.h"

namespace nQVKOR100 {

// Keeps the primitive's own copy of the timing values.
class tTimingPrimitive : public iTimingPrimitive {
public:
    explicit tTimingPrimitive(const tTimingInfo& timing) noexcept : timing_(timing) { }

    void setTimingInfo(const tTimingInfo& timing) noexcept override { timing_ = timing; }
    tTimingInfo& getTimingInfoRef(tStatus2&) noexcept override { return timing_; }

protected:
    const tTimingInfo& timing() const noexcept { return timing_; }
    // Sets the field and sends its storage to the module, when the value is set.
    static void program(tRegisterField& field, u32 value, tStatus2& status) noexcept;

private:
    tTimingInfo timing_;
};

// Keeps the values for the module status and the supervisor; writes nothing (K2X, VOLXA1, Tessel).
class tPassiveTimingPrimitive final : public tTimingPrimitive {
public:
    using tTimingPrimitive::tTimingPrimitive;
    void applyTiming(tStatus2&) noexcept override { }
};

// The advance-complete pulse width (bits 0 to 5, written one more than the value) and delay (bits 0
// to 23), and the timing mode bit, which is 1 while the digital-edge filter is off. The values are
// applied at construction.
class tCA1And2TimingPrimitive : public tTimingPrimitive {
public:
    tCA1And2TimingPrimitive(const tTimingInfo& timing, iHWStorage* pulseWidth, iHWStorage* delay,
        tTimingModeBitField* timingMode, tStatus2& status) noexcept;

    void applyTiming(tStatus2& status) noexcept override;

protected:
    // For the CA3 constructor, which applies only after its own fields are made.
    struct tDeferred { };
    tCA1And2TimingPrimitive(const tTimingInfo& timing, iHWStorage* pulseWidth, iHWStorage* delay,
        tTimingModeBitField* timingMode, tDeferred) noexcept;

private:
    tRegisterField pulseWidth_;
    tRegisterField delay_;
    tTimingModeBitField* timingMode_;
};

// Adds the settling delay (bits 0 to 23), the close settling time.
class tCA3TimingPrimitive final : public tCA1And2TimingPrimitive {
public:
    tCA3TimingPrimitive(const tTimingInfo& timing, iHWStorage* pulseWidth, iHWStorage* delay,
        tTimingModeBitField* timingMode, iHWStorage* settlingDelay, tStatus2& status) noexcept;

    void applyTiming(tStatus2& status) noexcept override;

private:
    tRegisterField settlingDelay_;
};

// One delay in a 14-bit count (bits 0 to 13) of one of four ranges (bits 14 and 15); nothing is
// applied until applyTiming.
class tPXIA1TimingPrimitive final : public tTimingPrimitive {
public:
    tPXIA1TimingPrimitive(const tTimingInfo& timing, iHWStorage* storage) noexcept;

    void applyTiming(tStatus2& status) noexcept override;
    // The delay the module is given, in microseconds.
    u32 chooseDelay() const noexcept;

private:
    iHWStorage* storage_;
    tRegisterField count_;
    tRegisterField range_;
};

// A 4-bit code (bits 0 to 3) for the scan delays the module knows; any other delay is code 0.
class tVOLXA2TimingPrimitive final : public tTimingPrimitive {
public:
    tVOLXA2TimingPrimitive(const tTimingInfo& timing, iHWStorage* scanDelay, tStatus2& status) noexcept;

    void applyTiming(tStatus2& status) noexcept override;
    static u32 codeOf(u32 scanDelay) noexcept;

private:
    tRegisterField code_;
};

}  // namespace nQVKOR100
