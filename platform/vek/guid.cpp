#include "platform/vek/guid.h"

#include <atomic>
#include <random>

namespace nQVVEK100 {

nQVULM100::tGUID tSSGUID::generateGUID(nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return {};
    static std::atomic<u64> counter{0};
    static const u64 seed = std::random_device{}();
    u64 parts[2] = {seed, ++counter};
    std::array<u8, 16> bytes{};
    for (u32 i = 0; i < 16; ++i) bytes[i] = static_cast<u8>(parts[i / 8] >> (8 * (i % 8)));
    bytes[15] |= 0x40;  // never the null GUID
    return nQVULM100::tGUID(bytes);
}

}  // namespace nQVVEK100
