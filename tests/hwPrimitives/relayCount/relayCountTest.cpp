// Relay counters and read-back relay state against modelled CA2 and CA3 modules: what the counter and
// read-back registers carry, the preset through the module EEPROM (CA2) or the counter registers
// (CA3), and the presets that must not happen.
#include "host/models/tSerialEEPROMModel.h"
#include "hwPrimitives/relayCount/tCARelayCount.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "registers/tPXIEEPROM.h"
#include "tests/command/commandTesting.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVHost::tSerialEEPROMModel;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

constexpr u32 kSerialRegister = 60;
// A counter takes four bytes, so relay 13 has its own at 0x80 + 52 = 180.
constexpr u32 kCounters = 0x80;  // in a 2048-byte EEPROM
// Relay 13 is then at 0x800 + 52 = 2100, past the end of the smaller EEPROM.
constexpr u32 kSPICounters = 0x800;  // in an 8192-byte one

struct tEEPROMDeleter {
    void operator()(iEEPROM* eeprom) const { delete eeprom; }
};

// A CA module on the PXI bus with the registers of its relay counters and read-back; a CA2 keeps its
// counters in its serial EEPROM.
class CARelayCount : public ::testing::Test {
protected:
    // The module's EEPROM is `chip` unless another is given.
    void bringUp(tCAArchitecture architecture, tSerialEEPROMModel* serial = nullptr)
    {
        tSerialEEPROMModel& memory = serial != nullptr ? *serial : chip;
        // The kind of chip decides both where the counters begin and which EEPROM class the
        // factory makes; the two must agree or presets land elsewhere.
        bool spi = memory.kind() == tSerialEEPROMModel::tKind::kSPI;
        registers = std::make_unique<tCARegisters>(architecture, false);
        bench = std::make_unique<tPXIBench>(*registers, 32);
        // Uses the same register number as createEEPROM below, which is how the driver's EEPROM
        // object reaches this chip.
        bench->model.attachSerialEEPROM(kSerialRegister, memory);
        // The modelled module reads and writes its counters straight in the chip's bytes. The
        // lambdas hold a reference, so the chip must outlive their use.
        registers->counterMemory.read = [&memory](u32 at) { return memory.memory()[at]; };
        registers->counterMemory.write = [&memory](u32 at, u8 byte) { memory.memory()[at] = byte; };
        registers->counterMemory.base = spi ? kSPICounters : kCounters;
        tStatus2 status;
        factory.initialize(0, bench->device(), status);
        control = makeStorage(factory, tCARegisters::kControl, iHWStorage::kWriteOnly);
        statusRegister = makeStorage(factory, tCARegisters::kStatus, iHWStorage::kReadOnly);
        refresh = makeStorage(factory, tCARegisters::kRefresh, iHWStorage::kReadOnly);
        queue = makeStorage(factory, tCARegisters::kQueueCount, iHWStorage::kReadOnly);
        select = makeStorage(factory, tCARegisters::kCounterSelect, iHWStorage::kWriteOnly);
        value = makeStorage(factory, tCARegisters::kCounterValue, iHWStorage::kReadWrite);
        readBackSelect = makeStorage(factory, tCARegisters::kReadBackSelect, iHWStorage::kWriteOnly);
        readBackData = makeStorage(factory, tCARegisters::kReadBackData, iHWStorage::kReadOnly);
        eeprom.reset(factory.createEEPROM(spi ? 1 : 0, kSerialRegister, status));
        // The CA3 class serves both architectures here; bit 26 is required only for a CA3, as a
        // CA2's status does not have it.
        moduleStatus = std::make_unique<tCA3ModuleStatus>(
            *statusRegister, *refresh, timing, 1, architecture == tCAArchitecture::kCA3 ? 1 : 0, *queue);
        tTopology device;
        declareRelays(device, 16);
        // Times four bytes this is 0x100000000, which is zero in 32 bits: an unchecked address
        // would wrap round to the counter of relay 0.
        device.relay(u"far", 0x40000000);
        // 600 times 4 is 2400, past a 2048-byte EEPROM. In banks of eight it is bank 75.
        device.relay(u"beyond", 600);
        device.relay(u"bank128", 1029);  // beyond the 7-bit bank of a counter read
        device.relay(u"bank256", 2053);  // beyond the 8-bit bank of a CA3 preset
        state = load(device);
        EXPECT_EQ(status.getCode(), 0);
    }
    // The EEPROM object is deleted before the factory is released. Left to the members' own
    // destruction, it would go only after this body has run.
    ~CARelayCount() override
    {
        eeprom.reset();
        factory.release(made);
    }
    const tRelayNamesAndID& names()
    {
        tStatus2 status;
        return state->getRelayNamesAndIDRef(status);
    }

    tLeakCheck leaks;
    tStatus2 made;
    // Declared ahead of registers, whose lambdas refer to it, so it is destroyed after them.
    tSerialEEPROMModel chip{tSerialEEPROMModel::tKind::kMicrowire};
    std::unique_ptr<tCARegisters> registers;
    std::unique_ptr<tPXIBench> bench;
    tPXIHWStorageFactory factory;
    tStoragePtr control, statusRegister, refresh, queue, select, value, readBackSelect, readBackData;
    std::unique_ptr<iEEPROM, tEEPROMDeleter> eeprom;
    tPassiveTimingPrimitive timing{tTimingInfo{}};
    // A pointer because it is built on storages that exist only once bringUp has made them.
    std::unique_ptr<tCA3ModuleStatus> moduleStatus;
    tSwitchStatePtr state;
};

TEST_F(CARelayCount, CA2ReadsACounterAndPresetsOneThroughItsEEPROM)
{
    bringUp(tCAArchitecture::kCA2);
    tStatus2 status;
    tCA2RelayCount counts(*moduleStatus, *control, *select, *value, eeprom.get(), status);
    registers->setCounter(13, 777);
    EXPECT_EQ(counts.getRelayCount(relayName(13), names(), status), 777u);
    // Relay 13 is number 5 in bank 1, so the select word is 5 | 1 << 3, which is 13.
    EXPECT_EQ(registers->writesTo(tCARegisters::kCounterSelect), tWords{5 | 1 << 3});

    // A second counter with a known value, to show that the preset and the reload leave it alone.
    registers->setCounter(2, 42);
    counts.setRelayCount(relayName(13), names(), 0x12345678, status);
    EXPECT_EQ(status.getCode(), 0);
    // Relay 13 times four bytes is offset 52, and the count is stored with its low byte first.
    EXPECT_EQ(std::vector<u8>(chip.memory().begin() + kCounters + 52, chip.memory().begin() + kCounters + 56),
        (std::vector<u8>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(registers->counter(13), 0x12345678u);  // taken back from the EEPROM on the pulse
    EXPECT_EQ(registers->counter(2), 42u);
    // Mode bits at construction; access requested, the pulse, access given back.
    EXPECT_EQ(registers->writesTo(tCARegisters::kControl), (tWords{0x90, 0x92, 0x192, 0x92, 0x90}));

    tStatus2 store;
    counts.storeCounters(store);
    // A CA2 preset is already in the EEPROM, and a separate store is refused.
    EXPECT_EQ(store.getCode(), kStatusUnsupported);
}

TEST_F(CARelayCount, CA2KeepsItsCountersHigherInTheLargerEEPROM)
{
    tSerialEEPROMModel spi{tSerialEEPROMModel::tKind::kSPI};
    bringUp(tCAArchitecture::kCA2, &spi);
    tStatus2 status;
    tCA2RelayCount counts(*moduleStatus, *control, *select, *value, eeprom.get(), status);
    counts.setRelayCount(relayName(13), names(), 0x12345678, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(std::vector<u8>(spi.memory().begin() + kSPICounters + 52, spi.memory().begin() + kSPICounters + 56),
        (std::vector<u8>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(registers->counter(13), 0x12345678u);
    // The fixture's EEPROM object would outlive spi, which ends with this test, so it is deleted
    // while the chip still exists.
    eeprom.reset();
}

TEST_F(CARelayCount, CA2RefusesPresetsThatWouldWriteWhereTheyMustNot)
{
    bringUp(tCAArchitecture::kCA2);
    // The pattern makes a stray write to these bytes visible in the loop below.
    std::fill(chip.memory().begin(), chip.memory().begin() + 16, 0x5A);  // the identity bytes
    tStatus2 status;
    tCA2RelayCount counts(*moduleStatus, *control, *select, *value, eeprom.get(), status);
    tCA2RelayCount withoutEEPROM(*moduleStatus, *control, *select, *value, nullptr, status);
    struct tCase {
        const char16_t* relay;
        tCA2RelayCount* counts;
        i32 code;
    };
    // The first address wraps and the second lies past the chip, so both are invalid arguments. A
    // valid relay without an EEPROM is unsupported, and an undeclared name is an unknown relay.
    for (tCase c : {tCase{u"far", &counts, kStatusInvalidArgument}, tCase{u"beyond", &counts, kStatusInvalidArgument},
             tCase{u"k1", &withoutEEPROM, kStatusUnsupported}, tCase{u"nobody", &counts, kStatusRelayUnknown}}) {
        tStatus2 refused;
        c.counts->setRelayCount(c.relay, names(), 1, refused);
        EXPECT_EQ(refused.getCode(), c.code);
    }
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(chip.memory()[i], 0x5A);
    EXPECT_EQ(registers->writesTo(tCARegisters::kControl).back(), 0x90u);  // every access given back

    // While the driver simulates, the module's EEPROM is not written.
    control->setSimulated(1, status);
    u64 commands = chip.commands().size();
    tStatus2 simulated;
    counts.setRelayCount(relayName(1), names(), 1, simulated);
    EXPECT_EQ(simulated.getCode(), kStatusUnsupported);
    // Not even a read reaches the chip: the number of commands is the same as before the call.
    EXPECT_EQ(chip.commands().size(), commands);
}

// A line whose read-back never matches, counting what is taken and given back.
class tCountingLine final : public nQVULM100::tCastableClass<tCountingLine, iSerial> {
public:
    u32 read32(u32, tStatus2&) noexcept override { return 1; }
    void write32(u32, u32, u32, tStatus2&) noexcept override { }
    // Reads back zeros whatever was written, so the count 9 preset below cannot match.
    void clkOut32(u32, u32, u32, u32, u32& in, tStatus2&) noexcept override { in = 0; }
    // A start on a failed status does not take the line and is not counted, while each end is.
    // Only a matched pair leaves held at zero.
    void startSerialOp(tStatus2& status) noexcept override { held += status.isFatal() ? 0 : 1; }
    void endSerialOp(tStatus2&) noexcept override { --held; }
    i32 held = 0;
};

TEST_F(CARelayCount, CA2GivesTheSerialLineBackAfterAFailedWrite)
{
    bringUp(tCAArchitecture::kCA2);
    tCountingLine line;
    tStatus2 status;
    tPXIEEPROM unreadable(0, &line, kSerialRegister, 2048, status);
    tCA2RelayCount counts(*moduleStatus, *control, *select, *value, &unreadable, status);
    // The write and its failed comparison happen between taking the line and giving it back, so
    // the way out after an error is the one tested.
    counts.setRelayCount(relayName(3), names(), 9, status);
    EXPECT_EQ(status.getCode(), kStatusInvalidArgument);  // the write did not read back
    EXPECT_EQ(line.held, 0);
    // The module's access bit is withdrawn as well, not just the serial line.
    EXPECT_EQ(registers->writesTo(tCARegisters::kControl).back(), 0x90u);
}

TEST_F(CARelayCount, CA3PresetsThroughItsRegistersAndStoresItsCounters)
{
    bringUp(tCAArchitecture::kCA3);
    tStatus2 status;
    // The last argument tells whether the driver simulates; the second object below passes 1 and
    // refuses its preset.
    tCA3RelayCount counts(*moduleStatus, *control, *select, *value, 0, status);
    counts.setRelayCount(relayName(13), names(), 4242, status);
    EXPECT_EQ(status.getCode(), 0);
    // Bit 31 marks the word as a preset, and the low bits name relay 13: bank 1 times 8 plus 5.
    EXPECT_EQ(registers->writesTo(tCARegisters::kCounterSelect), tWords{0x8000000D});
    EXPECT_EQ(registers->counter(13), 4242u);
    // One preset makes one store, with no call to storeCounters by the test.
    EXPECT_EQ(registers->counterStores, 1u);
    EXPECT_EQ(counts.getRelayCount(relayName(13), names(), status), 4242u);

    tCA3RelayCount simulated(*moduleStatus, *control, *select, *value, 1, status);
    tStatus2 refused;
    simulated.setRelayCount(relayName(1), names(), 1, refused);
    EXPECT_EQ(refused.getCode(), kStatusUnsupported);

    registers->faults.staysBusy = true;
    tStatus2 stuck;
    u64 start = tVirtualClock::nowUs();
    // A count that cannot be read comes back as 0, so the status has to be consulted to tell it
    // from a real zero.
    EXPECT_EQ(counts.getRelayCount(relayName(1), names(), stuck), 0u);
    EXPECT_EQ(stuck.getCode(), kStatusTimeout);
    EXPECT_LT(tVirtualClock::nowUs() - start, 310000u);
}

// A bank beyond its select field would select the relay that its low bits name (relay 5 for 1029
// and 2053): refused before anything is written. The read is the CA2's too; a CA3 preset's wider
// field takes relay 1029.
TEST_F(CARelayCount, ARelayBeyondItsSelectFieldIsRefusedWithNothingWritten)
{
    bringUp(tCAArchitecture::kCA3);
    // A value in relay 5's counter, which a cut-off bank number would read or overwrite: 1029 is
    // 128 * 8 + 5.
    registers->setCounter(5, 55);
    tStatus2 status;
    tCA3RelayCount counts(*moduleStatus, *control, *select, *value, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    // Cleared after construction, so that whatever the constructor writes does not count against
    // the refusals.
    registers->clearLog();
    tStatus2 read;
    EXPECT_EQ(counts.getRelayCount(u"bank128", names(), read), 0u);
    EXPECT_EQ(read.getCode(), kStatusInvalidArgument);
    tStatus2 preset;
    counts.setRelayCount(u"bank256", names(), 1, preset);
    EXPECT_EQ(preset.getCode(), kStatusInvalidArgument);
    // The log holds reads too, so the refusals come before even a look at the module's status.
    EXPECT_TRUE(registers->log().empty());

    // Bank 128 does not fit the 7 bits of a read but does fit the 8 bits of a preset, so this
    // succeeds for the same relay that was refused above.
    counts.setRelayCount(u"bank128", names(), 4242, status);
    EXPECT_EQ(registers->counter(1029), 4242u);
    EXPECT_EQ(registers->counter(5), 55u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CARelayCount, ReadBackRefusesABankBeyondItsSelect)
{
    bringUp(tCAArchitecture::kCA2);
    tStatus2 status;
    tCA2ReadHWRelayState readBack(*moduleStatus, *readBackSelect, *readBackData, status);
    registers->clearLog();
    tStatus2 relay;
    // 600 / 8 is 75, while six bits reach only 63.
    EXPECT_EQ(readBack.getStateOfRelay(u"beyond", names(), relay), kUndetermined);  // bank 75 of a 6-bit field
    EXPECT_EQ(relay.getCode(), kStatusInvalidArgument);
    tStatus2 bank;
    // The bank is checked when given directly too; a refused bank returns 0, in which every
    // relay's code is undetermined.
    EXPECT_EQ(readBack.getStateOfBank(256, bank), 0u);
    EXPECT_EQ(bank.getCode(), kStatusInvalidArgument);
    EXPECT_TRUE(registers->log().empty());
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(CARelayCount, ReadBackReportsEachRelayOfABank)
{
    bringUp(tCAArchitecture::kCA2);
    registers->setContact(9, true);
    registers->setContact(14, true);
    tStatus2 status;
    tCA2ReadHWRelayState readBack(*moduleStatus, *readBackSelect, *readBackData, status);
    EXPECT_EQ(readBack.getStateOfRelay(relayName(9), names(), status), kClosed);
    EXPECT_EQ(readBack.getStateOfRelay(relayName(8), names(), status), kOpen);
    // Relays 9 and 8 are both in bank 1, and the bank is selected anew for each query.
    EXPECT_EQ(registers->writesTo(tCARegisters::kReadBackSelect), (tWords{1, 1}));
    // Relay 14 is number 6 in bank 1, and at three bits per relay its code starts at bit 18. Code
    // 1 is closed.
    EXPECT_EQ(readBack.getStateOfBank(1, status) >> 18 & 7, 1u);  // relay 14

    struct tCase {
        u32 relay;
        u32 bankState;
        tState state;
    };
    // The code is three bits at three times the relay's number. Relay 1 has 0x8 >> 3 = 1, closed;
    // relay 0 has 0, undetermined. Relay 7 has the top bits 110, open, and relay 3 has 0x600 >> 9
    // = 3, both contacts' bits at once, undetermined.
    for (tCase c : {tCase{1, 0x000008, kClosed}, tCase{0, 0x000008, kUndetermined}, tCase{7, 0xDB6DB6, kOpen},
             tCase{3, 0x000600, kUndetermined}}) {
        EXPECT_EQ(readBack.getStateOfRelayFromBankState(relayName(c.relay), names(), c.bankState, status), c.state);
    }
    u32 bankState = 0;
    readBack.setStateOfRelayOnBankState(relayName(2), names(), bankState, kOpen, status);
    // Relay 2 has bits 6 to 8, so the open code 2 gives 0x80.
    EXPECT_EQ(bankState, 0x80u);
    readBack.setStateOfRelayOnBankState(relayName(2), names(), bankState, kClosed, status);
    // The old code is cleared first; merely adding the closed code 1 would leave 0xC0.
    EXPECT_EQ(bankState, 0x40u);
    bankState = 0xFFFFFF;
    readBack.setStateOfRelayOnBankState(relayName(2), names(), bankState, kUndetermined, status);
    EXPECT_EQ(bankState, 0xFFFE3Fu);  // code 0, and only relay 2's three bits
    EXPECT_EQ(status.getCode(), 0);
}

TEST(UnsupportedRelayCount, EveryOperationIsUnsupportedForTheDriver)
{
    tLeakCheck leaks;
    tGUID guid(std::array<u8, 16>{5, 6, 7});
    tUnsupportedRelayCount counts(&guid);
    tUnsupportedReadHWRelayState readBack(&guid);
    // Left empty on purpose of the check: the unsupported code must come without the relay name
    // being looked up, which would fail first.
    tRelayNamesAndID names;
    u32 bankState = 0;
    // Wrapping the calls in one type lets a single loop give each a fresh status and the same
    // checks.
    std::function<void(tStatus2&)> operations[] = {
        [&](tStatus2& s) { EXPECT_EQ(counts.getRelayCount(u"k1", names, s), 0u); },
        [&](tStatus2& s) { counts.setRelayCount(u"k1", names, 1, s); },
        [&](tStatus2& s) { counts.beginAccess(s); },
        [&](tStatus2& s) { counts.endAccess(s); },
        [&](tStatus2& s) { counts.storeCounters(s); },
        [&](tStatus2& s) { EXPECT_EQ(readBack.getStateOfBank(0, s), 0u); },
        [&](tStatus2& s) { readBack.getStateOfRelay(u"k1", names, s); },
        [&](tStatus2& s) { readBack.getStateOfRelayFromBankState(u"k1", names, 0, s); },
        [&](tStatus2& s) { readBack.setStateOfRelayOnBankState(u"k1", names, bankState, kOpen, s); },
    };
    for (auto& operation : operations) {
        tStatus2 status;
        operation(status);
        EXPECT_EQ(status.getCode(), kStatusUnsupported);
        u64 at = 0;
        // A status of its own for the search, so that the one under test is not changed by it.
        tStatus2 look;
        // Fatal on failure, since the next line dereferences the description.
        ASSERT_NE(status.getDescription(), nullptr);
        EXPECT_NE(status.getDescription()->findMatchingUsageType(nUsage::kDriverGUID, at, look), 0u);
    }
}

}  // namespace
