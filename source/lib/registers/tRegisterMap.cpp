#include "lib/registers/tRegisterMap.h"

namespace nQVKOR100 {
namespace {

constexpr u32 mask(u32 width) noexcept { return width >= 32 ? kAllOnes : (u32{1} << width) - 1; }

// Reads a register into its shadow, or puts all ones there under an error, and optionally hands
// back the bits of one field; run by the bus as one atomic step.
class tReadDispatcher final : public nQVVEK100::iAtomicOperation {
public:
    tReadDispatcher(tRegister reg, u32 low, u32 width, u32* result, tStatus2& status) noexcept
        : register_(reg), low_(low), width_(width), result_(result), status_(status)
    {
    }
    i32 operateAtomically() noexcept override
    {
        u32 value = register_.refreshAndGet(status_);
        if (result_ != nullptr) *result_ = (value >> low_) & mask(width_);
        return status_.getCode();
    }

private:
    tRegister register_;
    u32 low_;
    u32 width_;
    u32* result_;  // null for a refresh only
    tStatus2& status_;
};

class tWriteDispatcher final : public nQVVEK100::iAtomicOperation {
public:
    tWriteDispatcher(tRegister reg, u32 force, tStatus2& status) noexcept
        : register_(reg), force_(force), status_(status)
    {
    }
    i32 operateAtomically() noexcept override
    {
        register_.flush(status_, force_);
        return status_.getCode();
    }

private:
    tRegister register_;
    u32 force_;
    tStatus2& status_;
};

}  // namespace

// The register.

u32 tRegister::offset() const noexcept { return map_->layout_.offsetOf(index_); }
u32 tRegister::shadow() const noexcept { return map_->shadows_[index_]; }
const tRegisterKind& tRegister::kind() const noexcept { return map_->layout_.kindOf(index_); }

// An operation the register's access does not allow: its code, unless an error is already there.
bool tRegister::refused(bool allowed, i32 code, tStatus2& status) const noexcept
{
    if (allowed) return false;
    if (status.isNotFatal()) map_->fail(status, code);
    return true;
}

// Changes the shadow; a writable register that changed becomes dirty.
bool tRegister::replace(u32 next) noexcept
{
    u32& shadow = map_->shadows_[index_];
    if (next == shadow) return false;
    shadow = next;
    if (kind().writable()) map_->dirty_[index_] = 1;
    return true;
}

void tRegister::writeOut(tStatus2& status) noexcept
{
    if (!map_->reachable(status)) return;
    map_->busWrite(index_);
    map_->shadows_[index_] &= ~kind().strobes;
    map_->dirty_[index_] = 0;
}

void tRegister::flush(tStatus2& status, u32 force) noexcept
{
    if (status.isFatal() || refused(kind().writable(), kStatusNotWritable, status)) return;
    if (force != 0 || map_->dirty_[index_] != 0) writeOut(status);
}

void tRegister::flushAtomic(tStatus2& status, u32 force) noexcept
{
    if (refused(kind().writable(), kStatusNotWritable, status)) return;
    tWriteDispatcher dispatcher(*this, force, status);
    map_->runAtomically(dispatcher, status);
}

void tRegister::refresh(tStatus2& status) noexcept
{
    if (refused(kind().readable(), kStatusNotReadable, status)) return;
    if (status.isFatal()) {
        map_->shadows_[index_] = mask(map_->layout_.widthBits);
        return;
    }
    if (map_->reachable(status)) map_->shadows_[index_] = map_->busRead(index_);
}

void tRegister::refreshAtomic(tStatus2& status) noexcept
{
    if (refused(kind().readable(), kStatusNotReadable, status)) return;
    tReadDispatcher dispatcher(*this, 0, 0, nullptr, status);
    map_->runAtomically(dispatcher, status);
}

void tRegister::set(u32 fieldCode, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 whole = mask(map_->layout_.widthBits);
    const tField* field = fieldCode == 0 ? nullptr : kind().field(fieldCode);
    if (fieldCode != 0 && field == nullptr) {
        map_->fail(status, kStatusBadRegister);
        return;
    }
    u32 fieldMask = field == nullptr ? whole : field->mask();
    if (value > fieldMask) {
        map_->fail(status, kStatusValueTooWide);
        return;
    }
    u32 low = field == nullptr ? 0 : field->low;
    replace((shadow() & ~(fieldMask << low)) | value << low);
}

void tRegister::write(u32 fieldCode, u32 value, tStatus2& status, u32 force) noexcept
{
    if (status.isFatal() || refused(kind().writable(), kStatusNotWritable, status)) return;
    if (fieldCode != 0) {
        set(fieldCode, value, status);
        flush(status, force);
        return;
    }
    if (value > mask(map_->layout_.widthBits)) {
        map_->fail(status, kStatusValueTooWide);
        return;
    }
    bool changed = replace(value) || force != 0;
    if (changed || map_->dirty_[index_] != 0) writeOut(status);
}

u32 tRegister::get(u32 fieldCode, tStatus2& status) const noexcept
{
    if (status.isFatal()) return kAllOnes;
    if (fieldCode == 0) return shadow();
    const tField* field = kind().field(fieldCode);
    if (field == nullptr) {
        map_->fail(status, kStatusBadRegister);
        return mask(map_->layout_.widthBits);  // all ones in the register's width
    }
    return (shadow() >> field->low) & field->mask();
}

u32 tRegister::read(u32 fieldCode, tStatus2& status) noexcept
{
    if (status.isFatal()) return kAllOnes;
    if (fieldCode != 0 && kind().field(fieldCode) == nullptr) return get(fieldCode, status);
    if (kind().readable()) refresh(status);
    return get(fieldCode, status);
}

u32 tRegister::readAtomic(u32 fieldCode, tStatus2& status) noexcept
{
    if (status.isFatal()) return kAllOnes;
    const tField* field = fieldCode == 0 ? nullptr : kind().field(fieldCode);
    if ((fieldCode != 0 && field == nullptr) || !kind().readable()) return get(fieldCode, status);
    u32 result = kAllOnes;
    tReadDispatcher dispatcher(
        *this, field == nullptr ? 0 : field->low, field == nullptr ? 32 : field->width, &result, status);
    map_->runAtomically(dispatcher, status);
    return result;
}

u32 tRegister::isWritable(tStatus2&) const noexcept { return kind().writable() ? 1 : 0; }
u32 tRegister::isReadable(tStatus2&) const noexcept { return kind().readable() ? 1 : 0; }

u32 tRegister::readBits(u32 low, u32 width, tStatus2& status) noexcept
{
    refresh(status);
    return (shadow() >> low) & mask(width);
}

void tRegister::setBits(u32 low, u32 width, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 fieldMask = mask(width) << low;
    replace((shadow() & ~fieldMask) | ((value << low) & fieldMask));
}

void tRegister::writeBits(u32 low, u32 width, u32 value, tStatus2& status, u32 force) noexcept
{
    setBits(low, width, value, status);
    flush(status, force);
}

u32 tRegister::refreshAndGet(tStatus2& status) noexcept
{
    refresh(status);
    return shadow();
}

void tRegister::markDirty(tStatus2& status) noexcept
{
    if (status.isNotFatal()) map_->dirty_[index_] = 1;
}

u32 tRegister::fetch(tStatus2& status) noexcept
{
    if (status.isFatal() || refused(kind().readable(), kStatusNotReadable, status)) return 0;
    return map_->reachable(status) ? map_->busRead(index_) : 0;
}

// The map.

void tRegisterMapCore::releaseWindow() noexcept
{
    if (ownsWindow_) bus_->releaseWindow(window_);
}

void tRegisterMapCore::attach(iBus* bus, u32 windowOffset, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (bus == nullptr) {
        fail(status, kStatusNoBus);
        return;
    }
    bus_ = bus;
    ownsWindow_ = true;
    window_ = bus_->createWindow(windowOffset, status);
    if (status.isFatal()) return;
    attached_ = true;
    for (u32 index = 0; index < layout_.count; ++index) {
        dirty_[index] = 0;
        tRegister reg = at(index);
        reg.replace(reg.kind().defaultValue);
        if (reg.kind().writable()) dirty_[index] = 1;
    }
}

bool tRegisterMapCore::reachable(tStatus2& status) const noexcept
{
    if (attached_) return true;
    fail(status, kStatusNoBus);
    return false;
}

bool tRegisterMapCore::find(u32 fieldId, tRegister& out, tStatus2& status) noexcept
{
    u32 index = registerIndexOf(fieldId);
    if (index >= layout_.count) {
        fail(status, kStatusBadRegister);
        return false;
    }
    out = at(index);
    return true;
}

u32 tRegisterMapCore::busRead(u32 index) const noexcept
{
    u32 offset = layout_.offsetOf(index);
    return layout_.widthBits == 8 ? bus_->read8(window_, offset) : bus_->read32(window_, offset);
}

void tRegisterMapCore::busWrite(u32 index) noexcept
{
    u32 offset = layout_.offsetOf(index);
    if (layout_.widthBits == 8)
        bus_->write8(window_, offset, static_cast<u8>(shadows_[index]));
    else
        bus_->write32(window_, offset, shadows_[index]);
}

// An unattached map has no bus to run on: under an error the work (which then touches no bus)
// runs in place, otherwise it is refused.
void tRegisterMapCore::runAtomically(nQVVEK100::iAtomicOperation& operation, tStatus2& status) noexcept
{
    if (attached_)
        bus_->runAtomically(operation);
    else if (status.isFatal())
        operation.operateAtomically();
    else
        fail(status, kStatusNoBus);
}

u32 tRegisterMapCore::isDirty(u32 fieldId, tStatus2& status) noexcept
{
    tRegister reg;
    if (status.isFatal() || !find(fieldId, reg, status)) return 0;
    return dirty_[reg.index()];
}

void tRegisterMapCore::flushRegister(u32 fieldId, tStatus2& status, u32 force) noexcept
{
    tRegister reg;
    if (status.isFatal() || !find(fieldId, reg, status)) return;
    if (force != 0 || dirty_[reg.index()] != 0) reg.flush(status, 1);
}

void tRegisterMapCore::flushAll(tStatus2& status, u32 force) noexcept
{
    if (status.isFatal() || !reachable(status)) return;
    for (u32 index = 0; index < layout_.count && status.isNotFatal(); ++index) {
        tRegister reg = at(index);
        bool due = force != 0 ? reg.kind().writable() : dirty_[index] != 0;
        if (due) reg.flush(status, 1);
    }
    bus_->postFlush(status);
}

void tRegisterMapCore::set(u32 fieldId, u32 value, tStatus2& status) noexcept
{
    tRegister reg;
    if (status.isFatal() || !find(fieldId, reg, status)) return;
    reg.set(fieldCodeOf(fieldId), value, status);
}

void tRegisterMapCore::write(u32 fieldId, u32 value, tStatus2& status, u32 force) noexcept
{
    tRegister reg;
    if (status.isFatal() || !find(fieldId, reg, status)) return;
    reg.write(fieldCodeOf(fieldId), value, status, force);
}

u32 tRegisterMapCore::get(u32 fieldId, tStatus2& status) noexcept
{
    tRegister reg;
    if (status.isFatal() || !find(fieldId, reg, status)) return kAllOnes;
    return reg.get(fieldCodeOf(fieldId), status);
}

u32 tRegisterMapCore::read(u32 fieldId, tStatus2& status) noexcept
{
    tRegister reg;
    if (status.isFatal() || !find(fieldId, reg, status)) return kAllOnes;
    return reg.read(fieldCodeOf(fieldId), status);
}

void tRegisterMapCore::markWritableDirty(tStatus2& status) noexcept
{
    for (u32 index = 0; index < layout_.count && status.isNotFatal(); ++index)
        if (at(index).kind().writable()) dirty_[index] = 1;
}

namespace {

namespace nAddress {
constexpr u32 kOffsetMask = 0xFFFFFF;
constexpr u32 kReservedBit = u32{1} << 24;
constexpr u32 kLowBitShift = 25;
constexpr u32 kLowBitMask = 0x1F;
constexpr u32 kWholeLowBits = 0xF;  // bits 25-28, clear in a whole-register code
constexpr u32 kNotWritable = u32{1} << 30;
constexpr u32 kWhole = u32{1} << 31;
}  // namespace nAddress

// The five bits of a field's lowest bit number, written into bits 25-29 in reversed order.
constexpr u32 reversed5(u32 bits) noexcept
{
    u32 result = 0;
    for (u32 i = 0; i < 5; ++i)
        if ((bits >> i & 1) != 0) result |= u32{1} << (4 - i);
    return result;
}

}  // namespace

u32 tRegisterMapCore::decodeAddress(u32 addressCode, tStatus2& status) const noexcept
{
    using namespace nAddress;
    u32 index = (addressCode & kReservedBit) != 0 ? kNoRegister : layout_.indexAt(addressCode & kOffsetMask);
    if (index != kNoRegister) {
        const tRegisterKind& kind = layout_.kindOf(index);
        bool notWritable = (addressCode & kNotWritable) != 0;
        u32 lowBits = addressCode >> kLowBitShift & kLowBitMask;
        if (notWritable == !kind.writable()) {
            if ((addressCode & kWhole) != 0) {
                if ((lowBits & kWholeLowBits) == 0) return index;
            } else if (const tField* field = kind.fieldAt(reversed5(lowBits))) {
                return fieldId(field->number, index);
            }
        }
    }
    fail(status, kStatusBadRegister);
    return kAllOnes;
}

}  // namespace nQVKOR100
