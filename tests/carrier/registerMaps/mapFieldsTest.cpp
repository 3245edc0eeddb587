// Every register and field of the nineteen carrier maps, reached by address code through the
// register-map interface, against the carrier's register tables typed in here once more by hand.
// The address code of each field is formed by the address-code rule; the hardware model
// shows which word of the bus each access reached.
#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "carrier/registerMaps/tSlotRamRegisterMap.h"
#include "carrier/registerMaps/tSlotRegisterMap.h"
#include "carrier/registerMaps/tThreadRegisterMap.h"
#include "lib/registers/tRegisterMapAdaptor.h"
#include "tests/support/carrierBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace nQVKOR100;
using namespace nQVTESSEL100;

enum class tAcc { RO, WO, RW };
struct tDocField {
    u32 number, low, width;
};
struct tDocRegister {
    u32 offset;
    tAcc access;
    std::vector<tDocField> fields;
    u32 strobes = 0;
};
struct tDocMap {
    std::string name;
    std::vector<tDocRegister> registers;
    std::vector<u32> windows;
    std::function<tRegisterMapCore*(iBus*, u32, tStatus2&)> make;
};

const std::vector<tDocField> kBytes = {{1, 0, 8}, {2, 8, 8}, {3, 16, 8}, {4, 24, 8}};

tDocMap baseMap()
{
    using enum tAcc;
    return {"tBaseRegisterMap",
        {
            {0x00, RO, {{2, 16, 16}}},
            {0x04, RO, kBytes},
            {0x08, RO, kBytes},
            {0x0C, RW, {{1, 0, 32}}},
            {0x10, WO, {{1, 0, 16}}},
            {0x14, RO, {{2, 16, 1}, {3, 17, 1}, {4, 18, 1}, {5, 19, 1}, {6, 20, 1}}},
            {0x20, RO, {{1, 0, 32}}},
            {0x30, RO, {{2, 5, 1}}},
            {0x60, WO, {{1, 0, 6}}, 0x3F},
            {0x64, WO, {{1, 0, 6}}, 0x3F},
            {0x68, RO, {{1, 0, 6}}},
            {0x6C, RO, {{1, 0, 16}, {2, 16, 8}, {3, 24, 1}, {4, 25, 1}}},
            {0x180, WO, {{2, 27, 1}, {3, 28, 1}, {5, 30, 1}, {6, 31, 1}}, 1u << 31},
            {0x184, RO,
                {{1, 0, 7}, {3, 16, 2}, {4, 18, 2}, {6, 27, 1}, {7, 28, 1}, {8, 29, 1}, {9, 30, 1}, {10, 31, 1}}},
            {0x190, WO, {{1, 0, 16}, {2, 16, 8}, {3, 24, 8}}},
            {0x40, RW,
                {{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {5, 4, 1}, {7, 8, 1}, {8, 9, 1}, {9, 10, 1}, {10, 11, 1},
                    {11, 12, 1}, {12, 13, 1}, {14, 16, 5}, {16, 25, 5}},
                0x1F},
            {0x44, RO, {{1, 0, 6}}},
            {0x78, RO, {{1, 0, 6}}},
            {0x7C, RW, {{1, 0, 2}, {2, 2, 1}, {4, 31, 1}}, (1u << 31) | (1u << 2)},
            {0x80, RW, {{1, 0, 24}, {2, 24, 4}}},
            {0x84, WO, {{1, 0, 4}, {3, 16, 8}}},
            {0x88, RO, {{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {6, 16, 8}}},
        },
        {0}, [](iBus* bus, u32, tStatus2& s) -> tRegisterMapCore* { return new tBaseRegisterMap(bus, s); }};
}

tDocMap threadMap()
{
    using enum tAcc;
    return {"tThreadRegisterMap",
        {
            {0x00, RW, {{2, 16, 1}, {3, 17, 1}, {4, 18, 1}, {5, 19, 1}, {6, 20, 1}, {7, 21, 1}, {8, 22, 1}, {9, 23, 1}},
                0xF0000},
            {0x04, RO, {{1, 0, 6}}},
            {0x10, RW, {{1, 0, 26}, {2, 26, 6}}},
            {0x14, RO, {{1, 0, 10}, {3, 16, 10}}},
        },
        {0x1000, 0x1080, 0x1100, 0x1180, 0x1200, 0x1280},
        [](iBus* bus, u32 window, tStatus2& s) -> tRegisterMapCore* { return new tThreadRegisterMap(bus, window, s); }};
}

tDocMap slotMap()
{
    using enum tAcc;
    return {"tSlotRegisterMap",
        {
            {0x000, RW, {{1, 0, 5}, {2, 5, 1}, {4, 8, 3}, {5, 11, 1}, {6, 12, 1}, {7, 13, 1}, {8, 14, 1}, {9, 15, 1}},
                (1u << 5) | (1u << 11) | (1u << 12)},
            {0x100, WO, {{1, 0, 2}, {2, 2, 2}, {3, 4, 2}, {4, 6, 2}, {5, 8, 8}, {7, 26, 6}}},
            {0x004, WO, {{1, 0, 32}}},
            {0x008, WO, {{1, 0, 32}}},
            {0x00C, WO, {{1, 0, 1}}},
            {0x010, RW, {{1, 0, 16}}},
            {0x014, RW, {{1, 0, 16}}},
            {0x018, RW, {{1, 0, 32}}},
            {0x01C, WO, {{1, 0, 8}}},
            {0x020, WO, {{1, 0, 1}}},
            {0x024, WO, {{1, 0, 1}}},
        },
        {0x4000, 0x8000, 0xC000, 0x10000, 0x14000, 0x18000},
        [](iBus* bus, u32 window, tStatus2& s) -> tRegisterMapCore* { return new tSlotRegisterMap(bus, window, s); }};
}

tDocMap slotRamMap()
{
    tDocMap map{"tSlotRamRegisterMap", {}, {0x5000, 0x9000, 0xD000, 0x11000, 0x15000, 0x19000},
        [](iBus* bus, u32 window, tStatus2& s) -> tRegisterMapCore* {
            return new tSlotRamRegisterMap(bus, window, s);
        }};
    for (u32 n = 0; n < 512; ++n)
        map.registers.push_back({4 * n, tAcc::RW, {{1, 0, 3}, {2, 3, 3}, {3, 6, 3}, {4, 9, 3}}});
    for (u32 n = 0; n < 1024; ++n) map.registers.push_back({0x1000 + 4 * n, tAcc::RW, {{1, 0, 32}}});
    return map;
}

// The address-code rule, written out again for the test.
u32 fieldCode(const tDocRegister& reg, u32 low)
{
    u32 code = reg.offset | (reg.access == tAcc::RO ? 1u << 30 : 0);
    for (u32 bit = 0; bit < 5; ++bit)
        if ((low >> bit & 1) != 0) code |= 1u << (29 - bit);
    return code;
}
u32 wholeCode(const tDocRegister& reg, bool bit29)
{
    return (1u << 31) | (reg.access == tAcc::RO ? 1u << 30 : 0) | (bit29 ? 1u << 29 : 0) | reg.offset;
}
u32 maskOf(u32 width) { return width == 32 ? 0xFFFFFFFF : (1u << width) - 1; }

// Registers whose value the model computes (the counter, the flash mode and the flash status).
const std::set<u32> kComputed = {0x20, 0x7C, 0x88};

void checkRegister(nQVTest::tCarrierBench& bench, iRegMap& map, const tDocMap& doc, u32 window, u32 index)
{
    const tDocRegister& reg = doc.registers[index];
    u32 address = window + reg.offset;
    SCOPED_TRACE(doc.name + " at " + std::to_string(window) + " register " + std::to_string(reg.offset));
    tStatus2 status;
    for (bool bit29 : {false, true}) EXPECT_EQ(map.decodeAddress(wholeCode(reg, bit29), status), index);
    bool writable = reg.access != tAcc::RO;
    constexpr u32 kPattern = 0xA5C39E17;
    for (const tDocField& field : reg.fields) {
        SCOPED_TRACE("field " + std::to_string(field.number));
        u32 id = map.decodeAddress(fieldCode(reg, field.low), status);
        ASSERT_EQ(id, field.number << 27 | index);
        u32 bits = maskOf(field.width) << field.low;
        if (writable) {
            map.write(index, 0, status, 1);
            bench.model.clearLog();
            map.write(id, maskOf(field.width), status, 0);
            EXPECT_EQ(bench.writesAt(address), std::vector<u32>{bits});
            u32 kept = bits & ~reg.strobes;
            EXPECT_EQ(map.get(index, status), kept) << "strobe bits leave the shadow after the write";
            bench.model.clearLog();
            map.flush(id, status, 0);  // clean: nothing
            map.set(id, 0, status);  // dirty when the shadow changed
            map.flush(id, status, 0);
            map.flush(id, status, 1);  // forced: always
            EXPECT_EQ(bench.writesAt(address), std::vector<u32>(kept != 0 ? 2 : 1, 0));
            EXPECT_EQ(map.isWritable(id, status), 1u);
        } else {
            bench.model.clearLog();
            map.set(id, maskOf(field.width), status);  // the shadow only
            EXPECT_EQ(map.get(id, status), maskOf(field.width));
            EXPECT_TRUE(bench.model.accesses().empty());
        }
        bench.model.poke(address, kPattern);
        bench.model.clearLog();
        u32 value = map.read(id, status);
        if (reg.access == tAcc::WO) {
            EXPECT_TRUE(bench.model.readAddresses().empty()) << "a write-only register answers from its shadow";
        } else {
            EXPECT_EQ(bench.model.readAddresses(), std::vector<u32>{address});
            if (!kComputed.contains(reg.offset) || window != 0) {
                EXPECT_EQ(value, (kPattern >> field.low) & maskOf(field.width));
            }
        }
        u32 flagged = id | (1u << 25);
        tStatus2 flagStatus;
        map.get(flagged, flagStatus);
        EXPECT_EQ(flagStatus.getCode(), kStatusBadRegister);
    }
    ASSERT_EQ(status.getCode(), 0);
}

TEST(CarrierMaps, EveryFieldIsReachedByItsAddressCodeAtItsOffset)
{
    nQVTest::tLeakCheck leaks;
    nQVTest::tCarrierBench bench;
    for (const tDocMap& doc : {baseMap(), threadMap(), slotMap(), slotRamMap()}) {
        for (u32 instance = 0; instance < doc.windows.size(); ++instance) {
            u32 window = doc.windows[instance];
            tStatus2 status;
            std::unique_ptr<tRegisterMapCore> map(doc.make(bench.bus, window, status));
            ASSERT_EQ(status.getCode(), 0);
            ASSERT_EQ(map->registerCount(), doc.registers.size());
            tRegisterMapAdaptor adaptor(*map);
            EXPECT_EQ(std::string(adaptor.getName()[instance]),
                doc.name + (doc.windows.size() > 1 ? std::to_string(instance) : ""));
            for (u32 index = 0; index < doc.registers.size(); ++index)
                checkRegister(bench, adaptor, doc, window, index);
        }
    }
}

TEST(CarrierMaps, DecodersAcceptExactlyTheCodesOfTheirFields)
{
    nQVTest::tCarrierBench bench;
    struct tCount {
        tDocMap doc;
        u32 codes;
    };
    for (const tCount& expected :
        {tCount{baseMap(), 111}, tCount{threadMap(), 21}, tCount{slotMap(), 45}, tCount{slotRamMap(), 6144}}) {
        tStatus2 status;
        std::unique_ptr<tRegisterMapCore> map(expected.doc.make(bench.bus, expected.doc.windows[0], status));
        // A valid code is decoded under an error too, which keeps the sweep from recording failures.
        tStatus2 failed;
        setError(failed, -1);
        u32 accepted = 0;
        for (u32 offset = 0; offset < 0x2400; ++offset)
            for (u32 top = 0; top < 256; ++top)
                if (map->decodeAddress(top << 24 | offset, failed) != 0xFFFFFFFF) ++accepted;
        // Offset bits above the block do not alias onto its registers.
        for (const tDocRegister& reg : expected.doc.registers)
            for (u32 high : {0x4000u, 0x10000u, 0x800000u})
                for (u32 top = 0; top < 256; ++top)
                    EXPECT_EQ(map->decodeAddress(top << 24 | (high + reg.offset), failed), 0xFFFFFFFFu);
        EXPECT_EQ(accepted, expected.codes) << expected.doc.name;
    }
}

TEST(CarrierMaps, DecodersGiveKnownFieldIds)
{
    nQVTest::tCarrierBench bench;
    tStatus2 status;
    tBaseRegisterMap base(bench.bus, status);
    tThreadRegisterMap thread(bench.bus, threadWindowOffset(0), status);
    tSlotRegisterMap slot(bench.bus, slotWindowOffset(0), status);
    std::unique_ptr<tSlotRamRegisterMap> ram(new tSlotRamRegisterMap(bench.bus, slotRamWindowOffset(0), status));
    struct tCase {
        tRegisterMapCore* map;
        u32 code;
        u32 id;
    };
    const tCase cases[] = {
        {&base, 0xC0000000, 0},
        {&base, 0xE0000000, 0},
        {&base, 0x80000040, 15},
        {&base, 0xA0000040, 15},
        {&base, 0x7E000184, 0x5000000D},
        {&base, 0x52000014, 0x20000005},
        {&base, 0x14000040, 0x4800000F},
        {&base, 0x00000014, 0xFFFFFFFF},  // 0x14 is read-only and has no field at bit 0
        {&base, 0xC0000040, 0xFFFFFFFF},  // 0x40 is writable
        {&thread, 0x3A000000, 0x48000000},
        {&thread, 0xC0000004, 1},
        {&thread, 0xE0000004, 1},
        {&thread, 0x80000004, 0xFFFFFFFF},
        {&thread, 0x16000010, 0x10000002},
        {&thread, 0x42000014, 0x18000003},
        {&slot, 0x16000100, 0x38000001},
        {&slot, 0x16000000, 0xFFFFFFFF},
        {&slot, 0x80000010, 5},
        {&slot, 0xA0000010, 5},
        {&slot, 0x28000000, 0x10000000},
        {&slot, 0xC0000010, 0xFFFFFFFF},
        {ram.get(), 0x80000000, 0},
        {ram.get(), 0xA00007FC, 0x1FF},
        {ram.get(), 0x80001FFC, 0x5FF},
        {ram.get(), 0x000007FC, 0x080001FF},
        {ram.get(), 0x00001000, 0x08000200},
        {ram.get(), 0x24000004, 0x20000001},
        {ram.get(), 0x18000400, 0x18000100},
        {ram.get(), 0x00000800, 0xFFFFFFFF},
        {ram.get(), 0x30001000, 0xFFFFFFFF},
        {ram.get(), 0xC0000000, 0xFFFFFFFF},
        {ram.get(), 0x00000002, 0xFFFFFFFF},
    };
    for (const tCase& c : cases) {
        tStatus2 probe;
        EXPECT_EQ(c.map->decodeAddress(c.code, probe), c.id) << std::hex << c.code;
    }
    // A valid code is decoded under an error, and the error stays.
    tStatus2 failed;
    setError(failed, -1);
    EXPECT_EQ(base.decodeAddress(0x7E000184, failed), 0x5000000Du);
    EXPECT_EQ(base.decodeAddress(0x00000014, failed), 0xFFFFFFFFu);
    EXPECT_EQ(failed.getCode(), -1);
}

}  // namespace
