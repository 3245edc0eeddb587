// Small builders for the switch-model tests: blocks from hand-written bytes, channel directories
// with a matrix indexed over them, and the text of a status's first report item.
#pragma once

#include "connectionState/tConnectionStateMatrix.h"
#include "connectionState/tSwitchChannels.h"
#include "status/tIntrinsicTypeReportable.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nQVTest {

inline nQVFENRA100::tParameterBlock blockOf(const tBytes& bytes)
{
    nQVFENRA100::tParameterBlock block;
    load(block, bytes.bytes());
    return block;
}

// The value of the report item under `usage`, as text; empty when there is none.
inline std::u16string_view reportedText(const nQVTESK100::tStatus2& status, u32 usage)
{
    const auto* description = status.getDescription();
    if (description == nullptr) return {};
    for (u64 i = 0; i < description->itemCount(); ++i) {
        if (description->usageAt(i) != usage) continue;
        auto* text = nQVULM100::brokerCast<nQVTESK100::tTextReportable>(&description->itemAt(i));
        return text == nullptr ? std::u16string_view() : text->values()[0].str();
    }
    return {};
}

template <class T> T* castClone(nQVULM100::iCloneable* copy)
{
    return nQVULM100::brokerCast<T>(static_cast<nQVULM100::tObject*>(copy));
}

// prefix + the decimal digits of i.
inline std::u16string numbered(std::u16string_view prefix, u32 i)
{
    std::u16string digits;
    do digits.insert(digits.begin(), char16_t(u'0' + i % 10));
    while ((i /= 10) != 0);
    return std::u16string(prefix) + digits;
}

// A channel directory holding the named channels, with default records, and a matrix indexed over it.
struct tChannelsAndMatrix {
    explicit tChannelsAndMatrix(std::initializer_list<std::u16string_view> names) : matrix(status)
    {
        for (auto name : names) channels.getMapRef().map().insert(name, nQVKOR100::tSwitchChannelData());
        matrix.initializeMatrix(channels, status);
        EXPECT_EQ(status.getCode(), 0);
    }

    nQVKOR100::tSwitchChannelData& data(std::u16string_view name)
    {
        return channels.getSwitchChannelDataRef(name, status);
    }
    // Makes a-b one hop of an established connection.
    void connectHop(std::u16string_view a, std::u16string_view b)
    {
        matrix.setDirectlyConnected(a, b);
        matrix.setConnected(a, b);
    }

    nQVTESK100::tStatus2 status;
    nQVKOR100::tSwitchChannels channels;
    nQVKOR100::tConnectionStateMatrix matrix;
};

// Three channels, indexed "!" 0, "a" 1, "0" 2 whatever the order of the keys in the block. The
// upper triangle: "!"-"a" may connect, "!"-"0" is an established one-hop connection, the rest is
// blocked.
inline tBytes threeChannelBlock(std::initializer_list<std::u16string_view> keys = {u"0", u"!", u"a"})
{
    tBytes bytes;
    bytes.u32(3).u8(4).u8(0).u8(3).u8(4).u8(4).u8(4);
    bytes.u32(static_cast<u32>(keys.size()));
    for (std::u16string_view key : keys) bytes.wstr(key);
    bytes.u64(3).wstr(u"!").wstr(u"a").wstr(u"0");
    bytes.u32(1).u32(2).u32(0).u32(2);
    bytes.u32(1).wstr(u"!->0").u32(0);
    return bytes;
}

struct tReadMatrix {
    explicit tReadMatrix(const tBytes& bytes) : matrix(status)
    {
        auto block = blockOf(bytes);
        matrix.deserialize(block, status);
    }
    nQVTESK100::tStatus2 status;
    nQVKOR100::tConnectionStateMatrix matrix;
};

template <class T> std::vector<u8> writtenBy(const T& object)
{
    nQVFENRA100::tParameterBlock block;
    nQVTESK100::tStatus2 status;
    object.serialize(block, status);
    EXPECT_EQ(status.getCode(), 0);
    return contents(block);
}

}  // namespace nQVTest
