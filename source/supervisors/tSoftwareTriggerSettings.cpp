/*
 * Copies, merges and streams groups of primitive ids together with one status that travels with
 * them. Writing and reading must keep the same order: base settings, group count, each group's id
 * count and ids, then the status code. Copying merges the carried status, while a complete read
 * replaces it.
 */
#include "supervisors/tSoftwareTriggerSettings.h"

#include "lib/utils/cloneByCopy.h"

namespace nQVKOR100 {

using nQVULM100::iObjectReader;
using nQVULM100::iObjectWriter;
using nQVULM100::setBrokerCode;

tSoftwareTriggerSettings::tSoftwareTriggerSettings(const tSoftwareTriggerSettings& other) noexcept
    : tSoftwareTriggerSettings()
{
    *this = other;
}

tSoftwareTriggerSettings& tSoftwareTriggerSettings::operator=(const tSoftwareTriggerSettings& other) noexcept
{
    if (this == &other) return *this;
    tPrimitiveSettings::operator=(other);
    groups_ = other.groups_;
    // Merged, not overwritten: assigning from an object whose status is 0 leaves an error already
    // held here in place until clearStatus or a read.
    mergeStatus(other.status_);
    return *this;
}

void tSoftwareTriggerSettings::mergeStatus(const tStatus2& other) noexcept
{
    i32 held = status_.getCode();
    i32 code = other.getCode();
    // The first error wins: held 5 with incoming -7 becomes -7, but held -5 with incoming -7 stays
    // -5.
    if ((held == 0 && code != 0) || (held > 0 && code < 0)) status_.assign(other);
}

void tSoftwareTriggerSettings::setPrimitivesToTrigger(const tPrimitiveIDGroups& groups, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    groups_ = groups;
    failedToGrow(groups_, status);
}

void tSoftwareTriggerSettings::clearStatus(tStatus2& status) noexcept
{
    if (status.isNotFatal()) status_.clear();
}

nQVULM100::iCloneable* tSoftwareTriggerSettings::clone(i32& status) const noexcept
{
    return cloneByCopy(*this, status);
}

void tSoftwareTriggerSettings::writeExternal(iObjectWriter& writer, i32& status) const noexcept
{
    if (status < 0) return;
    tPrimitiveSettings::writeExternal(writer, status);
    auto writeCount = [&](u64 count) {
        // The cast keeps only the low 32 bits, so a count of 2^32 would go out as 0.
        if (count > 0xFFFFFFFFu) setBrokerCode(status, kStatusCountTooLarge);
        writer.writeU32(static_cast<u32>(count), status);
    };
    writeCount(groups_.size());
    for (u64 g = 0; g < groups_.size() && status >= 0; ++g) {
        writeCount(groups_[g].size());
        for (u64 i = 0; i < groups_[g].size() && status >= 0; ++i) writer.writeU32(groups_[g][i], status);
    }
    writer.writeI32(status_.getCode(), status);
}

void tSoftwareTriggerSettings::readExternal(iObjectReader& reader, i32& status) noexcept
{
    if (status < 0) return;
    tPrimitiveSettings::readExternal(reader, status);
    u32 groupCount = reader.readU32(status);
    if (status < 0) return;
    // A failure before this point leaves the old groups; a later one leaves the complete groups
    // read so far, without the partial one.
    groups_.clear();
    groups_.clearFailed();
    // Every id is read before it is stored, so counts that the stream does not back end at the end of
    // the data.
    for (u32 g = 0; g < groupCount && status >= 0; ++g) {
        u32 idCount = reader.readU32(status);
        tPrimitiveIDGroup group;
        for (u32 i = 0; i < idCount && status >= 0; ++i) {
            u32 id = reader.readU32(status);
            if (status < 0) return;
            if (!group.pushBack(id)) setBrokerCode(status, kStatusOutOfMemory);
        }
        if (status < 0) return;
        if (!groups_.pushBack(std::move(group))) setBrokerCode(status, kStatusOutOfMemory);
    }
    i32 code = reader.readI32(status);
    if (status < 0) return;
    status_.clear();
    if (code != 0) status_.setCode(code, kComponent, __FILE__, __LINE__);
    // The carried code also becomes the caller's result, by mergeStatus's rule: a stream holding
    // -5 reads completely, yet turns a status of 0 into -5.
    if ((status == 0 && code != 0) || (status > 0 && code < 0)) status = code;
}

}  // namespace nQVKOR100
