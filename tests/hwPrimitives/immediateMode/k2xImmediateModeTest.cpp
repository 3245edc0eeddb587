// The K2X immediate-mode primitive between the K2X command classes and a modelled K2X module in a
// chassis slot: the driver's part (the module's digital port published in the resource pool) is
// played by the fixture, and the module model must show the relays where the relay state records
// them, with every reservation of the resource given back.
#include "host/models/tChassisModules.h"
#include "hwPrimitives/immediateMode/tVOLXA1_K2XImmediateModePrimitive.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "platform/fenra/resourcePoolControl.h"
#include "platform/tolm/digitalPorts.h"
#include "tests/command/commandTesting.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVFENRA100::nTest::tPoolOperation;
using nQVHost::tTopology;
using tWords = std::vector<u32>;

// One relay for each bit of the 32-bit relay register, which the state records as four banks of
// eight.
constexpr u32 kRelays = 32;

tTopology k2xDevice()
{
    tTopology device;
    declareRelays(device, kRelays);
    device.timing().openSettling = 300;
    device.timing().closeSettling = 500;
    return device;
}

// A test calls bringUp first, publishes a resource, then runs its lists. The same guid goes into
// the module status, the primitive and the published identifier; that is how a list finds the
// port. Members are destroyed in reverse order of declaration, so leaks outlives everything the
// fixture built.
class K2XModule : public ::testing::Test {
protected:
    void bringUp(bool k23)
    {
        registers = std::make_unique<nQVHost::tK2XRegisters>(k23);
        bench = std::make_unique<tVOLXBench>(*registers);
        tStatus2 status;
        factory.initialize(0, bench->device(), status);
        relays = makeStorage(factory, nQVHost::tK2XRegisters::kRelays, iHWStorage::kWriteOnly);
        // K23 levels are active low, so an image of zeros would mean every relay closed. The port
        // changes just the lines it is given and takes the others from this image: closing relay 3
        // turns 0xFFFFFFFF into 0xFFFFFFF7. The tests' expected writes do not include this image.
        if (k23) relays->set32(0, 32, 0xFFFFFFFF, status);  // the K23 driver's all-open image
        state = load(k2xDevice());
        command = createCommand(k23 ? "nQVKOR100::tK23Command" : "nQVKOR100::tK2XCommand");
        // The order matters from here on: the timing refers to the state's timing info, the module
        // status to the timing, and the primitive to the module status.
        timing.reset(new tPassiveTimingPrimitive(state->getTimingInfoRef(status)));
        moduleStatus.reset(new tVOLXA1_K2XModuleStatus(*timing, tVOLXBench::kModuleID, &factory, &guid));
        primitive.reset(new tVOLXA1_K2XImmediateModePrimitive(*moduleStatus, guid));
        EXPECT_EQ(status.getCode(), 0);
    }
    // The pool is handed the address of the caller's resource, so the resource and the port
    // beneath it must stay alive while lists run. A list run before anything is published ends
    // with kStatusNoDigitalResource.
    void publish(nQVFENRA100::iResource& resource)
    {
        tStatus2 status;
        nQVFENRA100::tGeneralIdentifier identifier(guid, nQVWEX100::kImmedDigPrimName, 0);
        nQVFENRA100::tResourcePool::instance(status)->addResource(identifier, &resource, status);
        EXPECT_EQ(status.getCode(), 0);
    }
    ~K2XModule() override
    {
        // The pool is emptied first, then each object goes before the one it was built on: the
        // primitive before the module status, and the storage before the factory that made it.
        nQVFENRA100::nTest::resetResourcePool();
        primitive.reset();
        moduleStatus.reset();
        relays.reset();
    }

    void drivesThroughThePort(bool k23);
    // Turns the steps into words, recording the relays in the shared state, and hands the words to
    // the primitive. The state carries over from one call to the next within a test; the
    // primitive's outcome shows only in the status.
    tWords run(const std::vector<tStep>& steps, tStatus2& status)
    {
        tCommandList words;
        command->getImmediateCommands(actionsOf(steps), words, *state, 0, status);
        primitive->setCommands(words, status);
        return wordsOf(words);
    }

    tLeakCheck leaks;
    std::unique_ptr<nQVHost::tK2XRegisters> registers;
    std::unique_ptr<tVOLXBench> bench;
    tVOLXHWStorageFactory factory;
    tStoragePtr relays;
    tSwitchStatePtr state;
    tCommandPtr command;
    tGUID guid{std::array<u8, 16>{2, 1}};
    std::unique_ptr<tPassiveTimingPrimitive, nQVVEK100::tKernelDelete> timing;
    std::unique_ptr<tVOLXA1_K2XModuleStatus, nQVVEK100::tKernelDelete> moduleStatus;
    std::unique_ptr<tVOLXA1_K2XImmediateModePrimitive, nQVVEK100::tKernelDelete> primitive;
};

// Close 3, open 5, settle, close 20 and 31: one register write a pair, the second keeping relay 3
// as the first left it.
void K2XModule::drivesThroughThePort(bool k23)
{
    bringUp(k23);
    nQVTOLM100::nK21::tDigPort port(relays.get());
    nQVWEX110::tImmedDigResource resource(port);
    publish(resource);
    tStatus2 status;
    tWords words = run({closeRelay(3), openRelay(5), settle(), closeRelay(20), closeRelay(31)}, status);
    EXPECT_EQ(status.getCode(), 0);
    // Four words are two pairs: relays 3 and 5 share the first because no settle lies between
    // them, and relays 20 and 31 share the second.
    EXPECT_EQ(words.size(), 4u);
    // This is 0x80100008. The K23 holds the complement, 0x7FEFFFF7, once both pairs are written.
    // Relay 5 was open already, so opening it leaves no trace in either value.
    u32 closed = 1u << 3 | 1u << 20 | 1u << 31;
    EXPECT_EQ(registers->writesTo(nQVHost::tK2XRegisters::kRelays),
        k23 ? (tWords{0xFFFFFFF7, ~closed}) : (tWords{0x8, closed}));
    // Relay n is bit n % 8 of bank n / 8: relay 20 is bit 4 of bank 2, and relay 31 is bit 7 of
    // bank 3.
    for (u32 n = 0; n < kRelays; ++n)
        EXPECT_EQ(registers->isClosed(n), (closedOf(*state, n / 8) >> (n % 8) & 1) != 0) << "relay " << n;
    EXPECT_EQ(resource.reservations(), 0u);
    // One ID read covers both pairs; the module is not identified again for the second.
    EXPECT_EQ(bench->chassis.moduleIDReads, 1u);
}

TEST_F(K2XModule, PairsDriveTheRelaysThroughTheModulesDigitalPort) { drivesThroughThePort(false); }
TEST_F(K2XModule, K23LevelsAreActiveLow) { drivesThroughThePort(true); }

TEST_F(K2XModule, AReservationOfTheDeployedDriverStaysAndTheListsOwnIsGivenBack)
{
    bringUp(false);
    nQVTOLM100::nK21::tDigPort port(relays.get());
    nQVWEX110::tImmedDigResource resource(port);
    publish(resource);
    tStatus2 status;
    // The driver reserves by the guid alone, without the name the resource was published under,
    // and still reaches the same resource.
    nQVFENRA100::tGUIDIdentifier driver(guid);
    nQVFENRA100::tResourcePool::instance(status)->reserveResource(driver, nullptr, status);
    run({closeRelay(1)}, status);
    EXPECT_EQ(status.getCode(), 0);
    // Exactly the reservation taken before the run is left. Zero would mean that the list had
    // given back the driver's as well.
    EXPECT_EQ(resource.reservations(), 1u);
    EXPECT_TRUE(registers->isClosed(1));
}

// A port without its register: the list stops at the first pair, and the reservation is given
// back all the same.
class tRefusingPort final : public nQVBRYL100::iImmedDigPrim {
public:
    u32 read(u32, u32&, tStatus2&) noexcept override { return 0; }
    u32 write(u32, u32, tStatus2& status) noexcept override
    {
        // Counted before the failure is set, so the test can tell a list that stopped at its first
        // pair from one that went on.
        ++writes;
        status.setCode(-50004, "test", __FILE__, __LINE__);
        return 0;
    }
    void configure(u32, u32, tStatus2&) noexcept override { }
    u32 writes = 0;
};

// The cases build on each other: the pool must still be empty for the second, and is emptied again
// before the last. Each has its own status, so a code from one case cannot pass for that of the
// next.
TEST_F(K2XModule, FailuresStopTheListAndGiveBackWhatWasReserved)
{
    bringUp(false);
    tCommandList odd;
    // One whole pair and a lone 0x2. The odd length is refused before the resource is reserved, so
    // the leading pair is not written either.
    for (u32 word : {0x1u, 0x1u, 0x2u}) odd.pushBack(word);
    tStatus2 oddStatus;
    primitive->setCommands(odd, oddStatus);
    EXPECT_EQ(oddStatus.getCode(), kStatusInvalidArgument);
    EXPECT_EQ(nQVFENRA100::nTest::calls(tPoolOperation::kReserve), 0u);

    tStatus2 nothing;
    run({closeRelay(1)}, nothing);
    EXPECT_EQ(nothing.getCode(), kStatusNoDigitalResource);

    // Published under the identifier the primitive looks for, but of another class: the lookup
    // succeeds and the class check fails, with no reservation left behind.
    nQVWEX110::tDigSingularResourcePool<nQVBRYL100::iImmedDigPrim> otherClass;
    publish(otherClass);
    tStatus2 wrongClass;
    run({closeRelay(1)}, wrongClass);
    EXPECT_EQ(wrongClass.getCode(), kStatusWrongClass);
    EXPECT_EQ(otherClass.isReserved(), 0u);
    // Takes otherClass out, so that the refusing resource is the one found under the same
    // identifier.
    nQVFENRA100::nTest::resetResourcePool();

    tRefusingPort refusing;
    nQVWEX110::tImmedDigResource resource(refusing);
    publish(resource);
    tStatus2 refused;
    // The settle splits this into two pairs. The port refuses the first, its code reaches the
    // caller unchanged, and the second pair is never tried.
    run({closeRelay(1), settle(), closeRelay(2)}, refused);
    EXPECT_EQ(refused.getCode(), -50004);
    EXPECT_EQ(refusing.writes, 1u);
    EXPECT_EQ(resource.reservations(), 0u);
    EXPECT_EQ(registers->writesTo(nQVHost::tK2XRegisters::kRelays), tWords{});
}

TEST_F(K2XModule, AWaitForSettlingListOnlyChecksTheModule)
{
    bringUp(false);
    nQVTOLM100::nK21::tDigPort port(relays.get());
    nQVWEX110::tImmedDigResource resource(port);
    publish(resource);
    tCommandList words;
    // A complete pair with a published port to take it, so the missing write below comes from
    // setWFSCommand itself and not from a refused list.
    for (u32 word : {0x1u, 0x1u}) words.pushBack(word);
    tStatus2 status;
    primitive->setWFSCommand(words, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(bench->chassis.moduleIDReads, 1u);
    EXPECT_EQ(nQVFENRA100::nTest::calls(tPoolOperation::kReserve), 0u);
    EXPECT_EQ(registers->writesTo(nQVHost::tK2XRegisters::kRelays), tWords{});
}

TEST_F(K2XModule, AnotherModuleInTheSlotStopsTheListBeforeAnyReservation)
{
    bringUp(false);
    nQVTOLM100::nK21::tDigPort port(relays.get());
    nQVWEX110::tImmedDigResource resource(port);
    publish(resource);
    // Set before the first list, since that is when the module ID is read. With the resource
    // already published, the absence of a reservation shows that the module check comes first.
    registers->faults.otherModule = true;
    tStatus2 status;
    run({closeRelay(1)}, status);
    EXPECT_EQ(status.getCode(), kStatusModuleMismatch);
    EXPECT_EQ(nQVFENRA100::nTest::calls(tPoolOperation::kReserve), 0u);
    EXPECT_EQ(registers->writesTo(nQVHost::tK2XRegisters::kRelays), tWords{});
}

}  // namespace

namespace {

// The chassis library's ports on plain storages: line n is bit n of register 1, as wide as the
// module's relays, and a port without its register refuses.
TEST(K2XDigitalPorts, LinesAreTheBitsOfTheRelayRegister)
{
    nQVTest::tLeakCheck leaks;
    tStatus2 status;
    // A storage with no hardware behind it: each write appends the whole register, at its own
    // width, to written.
    struct tRegisterImage final : nQVULM100::tCastableClass<tRegisterImage, nQVTOLM100::tHWStorage> {
        tRegisterImage(u32 bits, tStatus2& s) : tCastChain(bits, kWriteOnly, kNotVolatile, s) { }
        std::vector<u32> written;
        // Nothing is fetched, so a read through a port sees the image that the last write left.
        void _read(tStatus2&) noexcept override { }
        void _write(tStatus2& s) noexcept override { written.push_back(get32(0, getLength(s), s)); }
        void _flushBus(tStatus2&) noexcept override { }
    };
    tRegisterImage wide(32, status), narrow(16, status), upper(32, status);
    nQVTOLM100::nK21::tDigPort k21(&wide);
    nQVTOLM100::nK22::tDigPort k22(&narrow);
    // The K21 and K23 ports share wide, so the K23 write starts from the value the K21 write left
    // there.
    nQVTOLM100::nK23::tDigPort k23(&wide, &upper);
    k21.write(0x80000003, 0x80000001, status);
    k22.write(0x00030001, 0xFFFFFFFF, status);  // the K22 has no line 16 or 17
    k23.write(0x00000002, 0x00000002, status);
    EXPECT_EQ(wide.written, (std::vector<u32>{0x80000001, 0x80000003}));
    EXPECT_EQ(narrow.written, std::vector<u32>{0x0001});
    EXPECT_TRUE(upper.written.empty());
    u32 value = 0;
    // Only the selected lines come back: 0x80000003 masked with 0xF is 0x3.
    EXPECT_EQ(k21.read(0x0000000F, value, status), 1u);
    EXPECT_EQ(value, 0x3u);
    EXPECT_EQ(status.getCode(), 0);

    // A null register is accepted at construction; the refusal comes with the first write, as a
    // return of 0 and an error status.
    nQVTOLM100::nK21::tDigPort missing(nullptr);
    tStatus2 refused;
    EXPECT_EQ(missing.write(1, 1, refused), 0u);
    EXPECT_EQ(refused.getCode(), nQVTOLM100::kStatusNoCommunicator);
}

}  // namespace
