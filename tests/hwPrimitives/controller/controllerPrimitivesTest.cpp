// The controller chip's register map and the K73 primitives over a modelled chip on the module's
// bus; every expected byte is what the chip must see at its offset.
#include "host/models/tK73ChipModel.h"
#include "hwPrimitives/controller/tControllerPrimitives.h"
#include "platform/vek/deviceTreeControl.h"
#include "tests/support/leakCheck.h"

#include <functional>
#include <memory>

namespace {

using namespace nQVKOR100;
using nQVHost::tK73ChipModel;
using tBytes = std::vector<u8>;

const tGUID kGUID(std::array<u8, 16>{0x73, 1});

class K73Chip : public ::testing::Test {
protected:
    K73Chip()
    {
        tStatus2 status;
        bus = nQVVEK100::openModelBus(model, status);
        chip.reset(new tQVK73ChipObject(bus, status));
        EXPECT_EQ(status.getCode(), 0);
    }
    ~K73Chip() override
    {
        chip.reset();
        nQVVEK100::closeBus(bus);
    }

    nQVTest::tLeakCheck leaks;
    tK73ChipModel model;
    nQVVEK100::iBus* bus = nullptr;
    std::unique_ptr<tQVK73ChipObject, nQVVEK100::tKernelDelete> chip;
};

TEST_F(K73Chip, AFirstFlushWritesEveryWritableRegisterAndThenOnlyWhatChanged)
{
    tStatus2 status;
    chip->flushAll(status, 0);
    EXPECT_EQ(
        model.log(), (std::vector<tK73ChipModel::tAccess>{{true, 7, 0}, {true, 16, 0}, {true, 17, 0}, {true, 19, 0}}));
    model.clearLog();
    tRegister control = chip->volxIOControl();
    control.write(nK73Field::kWhole, 0, status, 0);  // unchanged and clean: nothing
    control.write(nK73Field::kWhole, 0, status, 1);
    control.write(nK73Field::kControlBit6, 1, status, 0);
    control.write(nK73Field::kControlBit0, 1, status, 0);  // the pulse bit has left the shadow
    EXPECT_EQ(model.writesTo(17), (tBytes{0x00, 0x40, 0x01}));
    EXPECT_EQ(control.get(nK73Field::kControlBit6, status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(K73Chip, FieldsOutsideTheMapAndAccessesTheRegisterLacksAreRefused)
{
    struct tCase {
        const char* what;
        std::function<void(tStatus2&)> call;
        i32 code;
    };
    for (const tCase& c : std::vector<tCase>{
             {"no field 1 in AcquisitionControl", [&](tStatus2& s) { chip->acquisitionControl().set(1, 1, s); },
                 kStatusBadRegister},
             {"field 2 takes two bits", [&](tStatus2& s) { chip->acquisitionControl().set(2, 4, s); },
                 kStatusValueTooWide},
             {"SerialDataOut cannot be read", [&](tStatus2& s) { chip->serialDataOut().refresh(s); },
                 kStatusNotReadable},
             {"VOLXIOStatus cannot be written", [&](tStatus2& s) { chip->volxIOStatus().flush(s, 1); },
                 kStatusNotWritable},
         }) {
        tStatus2 status;
        c.call(status);
        EXPECT_EQ(status.getCode(), c.code) << c.what;
    }
    EXPECT_TRUE(model.log().empty());

    // An input register's shadow can be set; what the chip says replaces it at the next read.
    tStatus2 status;
    model.serialIn = 0x5A;
    chip->serialDataIn().set(nK73Field::kSerialData, 0x11, status);
    EXPECT_EQ(chip->serialDataIn().get(nK73Field::kSerialData, status), 0x11u);
    EXPECT_EQ(chip->serialDataIn().read(nK73Field::kSerialData, status), 0x5Au);
    EXPECT_TRUE(model.writesTo(15).empty());
    // The output register that cannot be read answers from its shadow, without the bus.
    model.clearLog();
    chip->serialDataOut().set(nK73Field::kSerialData, 0xA7, status);
    EXPECT_EQ(chip->serialDataOut().read(nK73Field::kSerialData, status), 0xA7u);
    EXPECT_TRUE(model.log().empty());
    EXPECT_EQ(status.getCode(), 0);

    // A byte register answers all ones in its own width: for a field it lacks, and in the shadow
    // that a refresh under an error leaves behind.
    EXPECT_EQ(chip->volxIOControl().get(3, status), 0xFFu);
    EXPECT_EQ(status.getCode(), kStatusBadRegister);
    tStatus2 failed;
    failed.setCode(kStatusInvalidArgument, "test", __FILE__, __LINE__);
    chip->serialDataIn().refresh(failed);
    tStatus2 fresh;
    EXPECT_EQ(chip->serialDataIn().get(nK73Field::kWhole, fresh), 0xFFu);
    EXPECT_TRUE(model.log().empty());
}

TEST_F(K73Chip, TheImmediateDigitalLinesReadAndDriveTheirBits)
{
    tStatus2 status;
    tK73ImmedDigPrim lines(chip.get(), kGUID, status);
    EXPECT_EQ(lines.write(0x02, 0, status), 1u);  // serial out only ever goes to 1
    EXPECT_EQ(model.writesTo(16), tBytes{0x01});
    model.serialIn = 0x01;
    model.put(17, 0x19);
    u32 value = 0;
    EXPECT_EQ(lines.read(0x1F, value, status), 1u);
    EXPECT_EQ(value, 0x1Fu);
    EXPECT_EQ(model.log().size(), 5u);  // the write, then SerialDataIn once and VOLXIOControl three times

    model.clearLog();
    EXPECT_EQ(lines.write(0x01, 0x01, status), 1u);  // input only: nothing written
    EXPECT_TRUE(model.log().empty());
    lines.write(0x1C, 0x14, status);  // lines 4, 2 and 3, each writing the whole register
    EXPECT_EQ(model.writesTo(17), (tBytes{0x19, 0x19, 0x11}));
    EXPECT_EQ(status.getCode(), 0);

    tStatus2 failed;
    failed.setCode(kStatusInvalidArgument, "test", __FILE__, __LINE__);
    value = 7;
    EXPECT_EQ(lines.read(0x1F, value, failed), 0u);
    EXPECT_EQ(value, 7u);
}

TEST_F(K73Chip, TimingControllersAndRoutingWriteTheirBitsAtOnce)
{
    tStatus2 status;
    tK73HWTimingController hardware(chip.get(), kGUID, status);
    EXPECT_EQ(model.writesTo(17), tBytes{0x01});  // making it sets bit 0
    hardware.setControlBit5(2, status);
    EXPECT_EQ(model.writesTo(17).size(), 1u);
    hardware.setControlBit5(1, status);
    hardware.setControlBit5(1, status);  // written again although unchanged
    hardware.setControlBit7(status);
    hardware.setControlBit0ClearBit7(status);
    hardware.pulseControlBit6(status);
    hardware.setControlBit5(0, status);
    EXPECT_EQ(model.writesTo(17), (tBytes{0x01, 0x21, 0x21, 0xA1, 0xA1, 0x21, 0x61, 0x01}));

    tK73SWTimingController software(chip.get(), kGUID, status);
    software.setControlBit0(0, status);
    software.setControlBit0(1, status);
    EXPECT_EQ(model.writesTo(17).back(), 0x01);

    model.serialIn = 0xC3;
    model.statusLines = 0x03;
    EXPECT_EQ(hardware.readSerialDataIn(status), 0xC3);
    EXPECT_EQ(hardware.readStatusBit(status), 1u);
    hardware.writeSerialDataOut(0x9E, status);
    EXPECT_EQ(model.writesTo(16), tBytes{0x9E});

    tK73CommRoutingPrim routing(chip.get(), kGUID, status);
    routing.route(3, status);
    routing.route(4, status);
    routing.route(0, status);
    routing.unroute(1, status);
    EXPECT_EQ(model.writesTo(19), (tBytes{0x06, 0x36, 0x06}));
    EXPECT_EQ(status.getCode(), 0);
}

TEST(K62Primitives, DoNothingAndSaySo)
{
    tStatus2 status;
    tNullImmedDigPrim lines;
    u32 value = 5;
    EXPECT_EQ(lines.read(0xFF, value, status), 0u);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(lines.write(0xFF, 0xFF, status), 0u);
    tNullHWTimingController hardware;
    EXPECT_EQ(hardware.readSerialDataIn(status), 0);
    EXPECT_EQ(hardware.readStatusBit(status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
