// The digital ports of the K2X chassis modules: each makes the module's relay register look like
// digital lines, line n being bit n of register 1 (16 lines on the K22, 32 on the K21 and K23).
// A write changes the lines under the mask in the register's image and sends the whole register;
// a read gives the image as last written. The K23 port also holds the module's register 6, which
// carries its upper relays; no 32-bit mask reaches them, so the port never writes it.
//
// The storages stay the driver's; a port given none fails its reads and writes with -50004.
#pragma once

#include "platform/tolm/hwStorage.h"
#include "platform/wex/digitalResources.h"

namespace nQVTOLM100 {

class tRegisterDigPort : public nQVBRYL100::iImmedDigPrim {
public:
    u32 read(u32 mask, u32& value, tStatus2& status) noexcept override;
    u32 write(u32 mask, u32 value, tStatus2& status) noexcept override;
    void configure(u32, u32, tStatus2&) noexcept override { }

protected:
    tRegisterDigPort(iHWStorage* lines, u32 width) noexcept : lines_(lines), width_(width) { }

private:
    bool reachable(tStatus2& status) const noexcept;
    u32 linesMask() const noexcept { return width_ == 32 ? 0xFFFFFFFF : (1u << width_) - 1; }

    iHWStorage* lines_;
    u32 width_;
};

namespace nK21 {
class tDigPort final : public tRegisterDigPort {
public:
    explicit tDigPort(iHWStorage* register1) noexcept : tRegisterDigPort(register1, 32) { }
};
}  // namespace nK21

namespace nK22 {
class tDigPort final : public tRegisterDigPort {
public:
    explicit tDigPort(iHWStorage* register1) noexcept : tRegisterDigPort(register1, 16) { }
};
}  // namespace nK22

namespace nK23 {
class tDigPort final : public tRegisterDigPort {
public:
    tDigPort(iHWStorage* register1, iHWStorage* register6) noexcept : tRegisterDigPort(register1, 32), upper_(register6)
    {
    }
    iHWStorage* upperRegister() const noexcept { return upper_; }

private:
    iHWStorage* upper_;
};
}  // namespace nK23

}  // namespace nQVTOLM100
