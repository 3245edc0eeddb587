#include "lib/registers/tPloxMarshal.h"

namespace nQVKOR100 {
namespace {

constexpr std::string_view kVersionSuffix = "_Ver";

Version parseVersion(const char* text, tStatus2& status) noexcept
{
    Version version;
    withStatusRecord(status, [&](tStatusRecord& record) { version = Version::parse(text, record); });
    return version;
}

// A copy of a name, or -50352.
bool copyName(std::string_view name, nQVVEK100::tNString& out, tStatus2& status) noexcept
{
    if (out.assign(name) && !out.failed()) return true;
    setOutOfMemory(status);
    return false;
}

}  // namespace

tPloxMarshal::~tPloxMarshal()
{
    tStatus2 own;
    clear(own);
}

void tPloxMarshal::addRegMap(iRegMap* map, std::string_view name, tStatus2& status) noexcept
{
    // Whatever is not stored is deleted here, so that a failed add leaves nothing behind.
    auto refuse = [&](i32 code) {
        if (code != 0) setError(status, code);
        delete map;
    };
    if (status.isFatal()) return refuse(0);
    if (map == nullptr) return refuse(kStatusInvalidArgument);
    Version current = parseVersion(map->getVersion(), status);
    Version oldest = parseVersion(map->getOldestCompatibleVersion(), status);
    if (status.isFatal()) return refuse(0);
    if (regMaps_.failed()) return refuse(kStatusOutOfMemory);
    if (regMaps_.find(name) != nullptr) return refuse(kStatusRegMapNameTaken);
    tRegMapEntry entry{{}, map, current, oldest, true};
    if (!copyName(name, entry.name, status)) {
        regMaps_.setFailed();
        return refuse(0);
    }
    if (!regMaps_.insert(std::move(entry))) refuse(kStatusOutOfMemory);
}

void tPloxMarshal::removeRegMap(std::string_view name, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tRegMapEntry* entry = regMaps_.find(name);
    if (entry == nullptr) return;
    if (entry->owned) delete entry->map;
    regMaps_.erase(entry);
}

void tPloxMarshal::addMemMap(iMemMap* map, std::string_view name, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (memMaps_.failed()) return setOutOfMemory(status);
    if (memMaps_.find(name) != nullptr) return setError(status, kStatusMemMapNameTaken);
    tMemMapEntry entry{{}, map};
    if (!copyName(name, entry.name, status)) return memMaps_.setFailed();
    if (!memMaps_.insert(std::move(entry))) setOutOfMemory(status);
}

void tPloxMarshal::removeMemMap(std::string_view name, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (tMemMapEntry* entry = memMaps_.find(name)) memMaps_.erase(entry);
}

void tPloxMarshal::clear(tStatus2& status) noexcept
{
    for (tRegMapEntry& entry : regMaps_)
        if (entry.owned) delete entry.map;
    regMaps_.clear();
    memMaps_.clear();
    blockObjects_.clear();
    if (regMaps_.failed() || memMaps_.failed() || blockObjects_.failed()) setOutOfMemory(status);
}

Version tPloxMarshal::splitVersionedName(std::string_view name, nQVVEK100::tNString& base, tStatus2& status) noexcept
{
    if (status.isFatal()) return kZeroVersion;
    u64 at = name.rfind(kVersionSuffix);
    u64 baseLength = at == std::string_view::npos ? name.size() : at;
    if (!copyName(std::string_view(name.data(), baseLength), base, status)) return kZeroVersion;
    if (at == std::string_view::npos) return kZeroVersion;
    u64 restStart = at + kVersionSuffix.size();
    nQVVEK100::tNString rest;
    if (!copyName(std::string_view(name.data() + restStart, name.size() - restStart), rest, status))
        return kZeroVersion;
    return parseVersion(rest.c_str(), status);
}

template <class Entry>
Entry* tPloxMarshal::findVersioned(
    tNamedTable<Entry>& table, std::string_view name, bool required, i32 absentCode, tStatus2& status) noexcept
{
    nQVVEK100::tNString base;
    Version requested = splitVersionedName(name, base, status);
    if (status.isFatal()) return nullptr;
    Entry* entry = table.find(base.str());
    if (entry == nullptr) {
        if (required) setError(status, absentCode);
        return nullptr;
    }
    if (requested < entry->oldest) {
        setError(status, kStatusRegVersionTooOld);
        return nullptr;
    }
    if (requested > entry->current) setWarning(status, kStatusRegVersionNewer);
    return entry;
}

iRegMap* tPloxMarshal::findRegMap(std::string_view name, bool required, tStatus2& status) noexcept
{
    tRegMapEntry* entry = findVersioned(regMaps_, name, required, kStatusNoRegMap, status);
    return entry == nullptr ? nullptr : entry->map;
}

iBlockObject* tPloxMarshal::findBlockObject(std::string_view name, bool required, tStatus2& status) noexcept
{
    tBlockEntry* entry = findVersioned(blockObjects_, name, required, kStatusNoBlockObject, status);
    return entry == nullptr ? nullptr : entry->object;
}

iMemMap* tPloxMarshal::findMemMap(std::string_view name, bool required, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    tMemMapEntry* entry = memMaps_.find(name);
    if (entry == nullptr && required) setError(status, kStatusNoMemMap);
    return entry == nullptr ? nullptr : entry->map;
}

}  // namespace nQVKOR100
