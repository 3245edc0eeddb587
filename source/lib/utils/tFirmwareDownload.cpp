#include "lib/utils/tFirmwareDownload.h"

#include "lib/utils/streamLimits.h"

namespace nQVKOR100 {

void tFirmwareDownload::download(nQVULM100::iObjectReader* stream, u32 simulated, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (stream == nullptr) return setError(status, kStatusDeviceUnknown);
    u32 length = 0;
    withBrokerCode(status, [&](i32& code) { length = stream->readU32(code); });
    if (status.isFatal()) return;
    nQVVEK100::tVector<u8> image;
    if (!image.resize(backedCount(length, *stream, 1), 0)) return setOutOfMemory(status);
    // Byte by byte, as the stream carries them; a byte beyond what the stream holds ends the read.
    withBrokerCode(status, [&](i32& code) {
        for (u64 i = 0; i < length && code >= 0; ++i) {
            u8 byte = stream->readU8(code);
            if (code >= 0 && i < image.size()) image[i] = byte;
        }
    });
    runSequence(image, simulated, status);
}

}  // namespace nQVKOR100
