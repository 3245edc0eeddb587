// Loading a firmware image into an on-board device. The base reads the image from a control
// request's stream (a u32 length, then that many bytes, one at a time; no header, version or
// checksum); a derived class drives its device through the sequence that device needs. A download
// object serves one request and keeps nothing between requests.
#pragma once

#include "platform/ulm/tObjectStream.h"
#include "platform/vek/tVector.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tFirmwareDownload : public nQVVEK100::tKernelObject {
public:
    tFirmwareDownload() noexcept = default;
    tFirmwareDownload(const tFirmwareDownload&) = delete;
    tFirmwareDownload& operator=(const tFirmwareDownload&) = delete;
    virtual ~tFirmwareDownload() = default;

    // Reads the image and, unless the device is simulated, loads it. No stream: -50004. The length
    // is not trusted: memory is taken only for the bytes that the stream holds, and a stream that
    // ends early ends the download with the reader's code.
    void download(nQVULM100::iObjectReader* stream, u32 simulated, tStatus2& status) noexcept;

protected:
    // Loads the image; does nothing when the status holds an error or the device is simulated.
    virtual void runSequence(const nQVVEK100::tVector<u8>& image, u32 simulated, tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
