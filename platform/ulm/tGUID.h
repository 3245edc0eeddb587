// A 16-byte identifier of a driver instance. The default is all zero: the null GUID.
#pragma once

#include "platform/qvTypes.h"
#include "platform/ulm/tObjectStream.h"

#include <array>

namespace nQVULM100 {

// Holds the identifier as raw bytes that are streamed without a length, so writer and reader must
// both use exactly 16. Equality and order compare the bytes from the first on, and the null test
// is a comparison with a default value.
class tGUID {
public:
    constexpr tGUID() noexcept = default;
    explicit tGUID(const std::array<u8, 16>& bytes) noexcept : bytes_(bytes) { }

    const std::array<u8, 16>& bytes() const noexcept { return bytes_; }
    bool isNull() const noexcept { return *this == tGUID(); }

    void writeExternal(iObjectWriter& writer, i32& status) const noexcept
    {
        if (status >= 0) writer.writeBytes(bytes_.data(), bytes_.size(), status);
    }
    void readExternal(iObjectReader& reader, i32& status) noexcept
    {
        // Reading into a temporary keeps the old identifier when the read fails.
        std::array<u8, 16> read{};
        if (status >= 0) reader.readBytes(read.data(), read.size(), status);
        if (status >= 0) bytes_ = read;
    }

    friend bool operator==(const tGUID&, const tGUID&) noexcept = default;
    friend auto operator<=>(const tGUID&, const tGUID&) noexcept = default;

private:
    std::array<u8, 16> bytes_{};
};

}  // namespace nQVULM100
