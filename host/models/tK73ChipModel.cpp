/*
 * Answers byte reads from the test's input lines or from the last values written, and logs each
 * access with its value, so that both order and content can be checked.
 */
#include "host/models/tK73ChipModel.h"

namespace nQVHost {

namespace {
constexpr u8 kPulseBit = 0x40;
}

std::vector<u8> tK73ChipModel::writesTo(u32 offset) const
{
    std::vector<u8> values;
    for (const tAccess& access : log_)
        if (access.write && access.offset == offset) values.push_back(access.value);
    return values;
}

u8 tK73ChipModel::held(u32 offset) const
{
    auto found = written_.find(offset);
    return found == written_.end() ? 0 : found->second;
}

u8 tK73ChipModel::read8(u32 address) noexcept
{
    u8 value = 0xFF;
    switch (address) {
    case kSerialDataIn: value = serialIn; break;
    case kVOLXIOStatus: value = statusLines; break;
    case kSerialDataOut: value = 0xFF; break;
    // The mask acts on the read alone: after a write of 0x45 the read gives 0x05, while held()
    // still returns 0x45.
    case kVOLXIOControl: value = held(address) & static_cast<u8>(~kPulseBit); break;
    case kAcquisitionControl:
    case kFrontBackIOSel: value = held(address); break;
    default: break;
    }
    log_.push_back({false, address, value});
    return value;
}

void tK73ChipModel::write8(u32 address, u8 value) noexcept
{
    log_.push_back({true, address, value});
    // Writes to the two input registers are logged but not kept.
    if (address != kSerialDataIn && address != kVOLXIOStatus) written_[address] = value;
}

}  // namespace nQVHost
