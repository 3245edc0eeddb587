// The firmware download of a carrier's Brindle device: the on-board device behind the carrier's
// Brindle window. The image goes through the device's configuration port and a DMA channel of the
// carrier's bus, as 32-bit words. The bus is the carrier's; the DMA buffer is the download's and is
// freed with it, or earlier by freeDMABuffer.
#pragma once

#include "lib/utils/tFirmwareDownload.h"
#include "platform/vek/bus.h"

namespace nQVKOR100 {

class tBrindleFirmwareDownload final : public tFirmwareDownload {
public:
    explicit tBrindleFirmwareDownload(nQVVEK100::iBus& bus) noexcept : bus_(bus) { }

    void freeDMABuffer(tStatus2& status) noexcept { dmaBuffer_.free(status); }

protected:
    // The device shows -50400 for every way it can fail to take the image: not ready, a transfer
    // or a channel that reports an error or does not finish in time, or a configuration that ends
    // with an error or does not end.
    void runSequence(const nQVVEK100::tVector<u8>& image, u32 simulated, tStatus2& status) noexcept override;

private:
    class tSession;

    nQVVEK100::iBus& bus_;
    nQVVEK100::tMemBlockReferenceBase dmaBuffer_;
};

}  // namespace nQVKOR100
