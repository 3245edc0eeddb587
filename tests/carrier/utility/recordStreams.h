// Stream helpers of the carrier record tests: the bytes an object writes, an object read from bytes,
// and the items of a card record and of a GUID as user mode lays them out.
#pragma once

#include "platform/fenra/iControlParameterBlock.h"
#include "tests/support/streams.h"

#include <gtest/gtest.h>

#include <array>

namespace nQVTest {

template <class T> void readFrom(T& object, const tBytes& bytes, i32& status)
{
    nQVFENRA100::tParameterBlock block;
    load(block, bytes.bytes());
    object.readExternal(block.getReader(), status);
}

template <class T> std::vector<u8> bytesOf(const T& object)
{
    nQVFENRA100::tParameterBlock block;
    i32 status = 0;
    object.writeExternal(block.getWriter(), status);
    EXPECT_EQ(status, 0);
    return contents(block);
}

struct tCardItems {
    u32 slot = 0xFFFFFFFF;
    u32 simulated = 0;
    u32 productID = 0xFFFFFFFF;
    u32 cardCode = 0xFFFFFFFF;
    u32 enumerated = 0;
    u32 present = 0;
    u32 optionFlag = 0;
    i32 powerClass = -1;
};

inline tBytes& cardItems(tBytes& bytes, const tCardItems& card)
{
    return bytes.u32(card.slot)
        .u32(card.simulated)
        .u32(card.productID)
        .u32(card.cardCode)
        .u32(card.enumerated)
        .u32(card.present)
        .u32(card.optionFlag)
        .i32(card.powerClass);
}

inline tBytes& guidItems(tBytes& bytes, const std::array<u8, 16>& guid)
{
    for (u8 b : guid) bytes.u8(b);
    return bytes;
}

}  // namespace nQVTest
