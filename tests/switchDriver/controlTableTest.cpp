// Every code from 1000 to 1047 in the three states of a driver: before configure, configured, and
// deployed. Each row gives the request and the answer in each state; an error must carry the
// driver GUID, and the switch state must be free again after every request.
#include "tests/support/streams.h"
#include "tests/switchDriver/driverFixture.h"

#include "registry/registries.h"

#include <optional>

namespace {

using namespace nQVTest;
using nQVHost::tDriverRequests;
using nQVTESK100::tStatus2;

// Asks for an output block. The core dispatch test also builds its own tParameterBlock from this
// value.
constexpr u64 kAnyOutput = tDriverRequests::kGrowable;
// Sends the request with no output block at all.
constexpr std::optional<u64> kNoOutput = std::nullopt;

// Codes of the table's answers.
constexpr i32 kOk = 0;
// Found in the before-configure column alone: these requests look for the switch state, and
// configuring is what creates it.
constexpr i32 kNoEntry = -223106;
// Found in the deployed column alone. Deploying takes the switch state and keeps it, so a request
// that has to borrow it is turned away.
constexpr i32 kTaken = -200022;
constexpr i32 kHeld = -200176;
constexpr i32 kNoCommand = -223102;
constexpr i32 kNoHandler = -223103;
// Answered alike in the three states, so the refusal does not depend on whether a switch state
// exists or is taken.
constexpr i32 kUnsupported = -200193;
constexpr i32 kProperty = -200197;
constexpr i32 kInvalid = -223100;
constexpr i32 kReloadRefused = -200324;

// Rows are filled by position, and the last two fields default to "not checked". A row that gives
// a property but no answer must therefore spell out the answer's std::nullopt, as 1015 does before
// its 6106.
struct tRow {
    u32 code;
    // No value means no input block, which is not the same as an empty vector, a block of zero
    // bytes. BadBlocksFailCleanly sends both.
    std::optional<std::vector<u8>> input;
    std::optional<u64> output;
    i32 before;
    i32 configured;
    i32 deployed;
    // What a configured driver writes, when the row says.
    std::optional<std::vector<u8>> answer = std::nullopt;
    // The property id item of the error, when the row says.
    std::optional<i32> property = std::nullopt;
};

// Writes the values back to back with no count in front; a layout that needs one must have it
// passed as a value.
std::vector<u8> u32s(std::initializer_list<u32> values)
{
    tBytes b;
    for (u32 v : values) b.u32(v);
    return b.bytes();
}
std::vector<u8> i32s(i32 value) { return tBytes().i32(value).bytes(); }
std::vector<u8> name(std::u16string_view n) { return tBytes().wstr(n).bytes(); }
// The name goes first and the number after it. The handlers of 1019, 1028 and 1040 read them in
// that order, so swapping them would make the request malformed.
std::vector<u8> nameAnd(std::u16string_view n, u32 v) { return tBytes().wstr(n).u32(v).bytes(); }

// Builds the rows afresh at each call. A row reads from left to right: 1008 sends a connect
// without an output block and expects -223102 before configure, 0 once configured and -200022
// while deployed.
std::vector<tRow> table()
{
    const nQVHost::tTopology topology = smallMatrix();
    const auto configuration = tDriverBench::configuration();
    // The names r0, c1 and kr0c1 must exist in smallMatrix(). Otherwise the configured column
    // would show -200181 or -200202, the codes UnknownNamesFailWithTheModelsCode expects for names
    // not found.
    const auto connect = tDriverRequests::terminalActionStream({{nQVHost::nActionType::kConnect, u"r0", u"c1"}});
    const auto close = tDriverRequests::relayActionStream({{nQVHost::nActionType::kCloseRelay, u"kr0c1"}});
    const auto relays = tDriverRequests::relayStateActionStream({u"kr0c1"});
    return {
        {1000, std::nullopt, kNoOutput, kOk, kOk, kOk},
        {1001, u32s({1}), kAnyOutput, kOk, kOk, kOk, std::vector<u8>{}},
        // Kept as it is: the old topology name is taken only from a state known to be in the hardware,
        // so a reload before any switching reports a changed name.
        {1002, tDriverRequests::switchStateStream(configuration, topology), kAnyOutput, kNoCommand, kOk, kReloadRefused,
            u32s({1})},
        {1003, std::nullopt, kAnyOutput, kNoEntry, kOk, kTaken},
        {1004, tDriverRequests::configurationStream(configuration, topology), kAnyOutput, kOk, kInvalid, kInvalid},
        {1005, std::nullopt, kNoOutput, kNoEntry, kOk, kOk},
        {1006, relays, kAnyOutput, kNoEntry, kOk, kTaken},
        {1007, relays, kAnyOutput, kNoEntry, kOk, kTaken},
        {1008, connect, kNoOutput, kNoCommand, kOk, kTaken},
        {1009, close, kNoOutput, kNoCommand, kOk, kTaken},
        // Kept as it is: 1010 passes the immediate-execute-time setting as its busy flag.
        {1010, close, kNoOutput, kNoCommand, kOk, kHeld},
        {1011, close, kAnyOutput, kNoCommand, kOk, kTaken, u32s({1})},
        {1012, u32s({500}), kNoOutput, kNoEntry, kOk, kTaken},
        {1013, std::nullopt, kAnyOutput, kNoEntry, kOk, kTaken, u32s({0xFFFFFFFF})},
        {1014, connect, kAnyOutput, kNoEntry, kOk, kTaken},
        {1015, u32s({1}), kNoOutput, kNoEntry, kProperty, kTaken, std::nullopt, 6106},
        {1016, std::nullopt, kAnyOutput, kProperty, kProperty, kProperty, std::nullopt, 6106},
        {1017, u32s({1}), kNoOutput, kNoEntry, kOk, kTaken},
        {1018, std::nullopt, kAnyOutput, kOk, kOk, kOk, u32s({1})},
        {1019, nameAnd(u"c0", 10440), kNoOutput, kNoEntry, kOk, kTaken},
        {1020, std::nullopt, kNoOutput, kNoEntry, kOk, kTaken},
        {1021, std::nullopt, kAnyOutput, kNoEntry, kOk, kTaken},
        {1022, std::nullopt, kNoOutput, kNoHandler, kNoHandler, kNoHandler},
        {1023, std::nullopt, kNoOutput, kOk, kOk, kOk},
        {1024, i32s(0), kAnyOutput, kNoEntry, kOk, kTaken},
        {1025, std::nullopt, kAnyOutput, kProperty, kProperty, kProperty, std::nullopt, 8923},
        {1026, u32s({1}), kNoOutput, kProperty, kProperty, kProperty, std::nullopt, 8923},
        {1027, std::nullopt, kAnyOutput, kOk, kOk, kOk, u32s({0})},
        {1028, nameAnd(u"kr0c1", 5), kNoOutput, kNoEntry, kOk, kTaken},
        {1029, u32s({1}), kNoOutput, kUnsupported, kUnsupported, kUnsupported},
        {1030, std::nullopt, kAnyOutput, kUnsupported, kUnsupported, kUnsupported},
        {1031, std::nullopt, kAnyOutput, kNoEntry, kOk, kTaken, u32s({3, 29, 32})},
        {1032, std::nullopt, kAnyOutput, kOk, kOk, kOk, u32s({1})},
        {1033, std::nullopt, kAnyOutput, kUnsupported, kUnsupported, kUnsupported},
        {1034, std::nullopt, kAnyOutput, kUnsupported, kUnsupported, kUnsupported},
        // While not deployed, every failure to obtain the switch state is -200176 here.
        {1035, std::nullopt, kAnyOutput, kHeld, kOk, kTaken, i32s(-2)},
        {1036, i32s(-1), kNoOutput, kHeld, kOk, kTaken},
        {1037, std::nullopt, kNoOutput, kNoHandler, kNoHandler, kNoHandler},
        {1038, std::nullopt, kNoOutput, kNoHandler, kNoHandler, kNoHandler},
        {1039, std::nullopt, kNoOutput, kNoHandler, kNoHandler, kNoHandler},
        {1040, nameAnd(u"c0", 0), kNoOutput, kNoEntry, kOk, kTaken},
        {1041, name(u"c0"), kAnyOutput, kNoEntry, kOk, kTaken, u32s({0})},
        {1042, name(u"c0"), kAnyOutput, kNoEntry, kOk, kTaken, i32s(10440)},
        {1043, std::nullopt, kAnyOutput, kNoEntry, kOk, kTaken, u32s({6})},
        {1044, std::nullopt, kAnyOutput, kUnsupported, kUnsupported, kUnsupported},
        {1045, std::nullopt, kAnyOutput, kUnsupported, kUnsupported, kUnsupported},
        {1046, name(u"kr0c1"), kAnyOutput, kNoEntry, kOk, kTaken, u32s({0})},
        {1047, std::nullopt, kNoOutput, kNoHandler, kNoHandler, kNoHandler},
    };
}

enum class tPhase { kBefore, kConfigured, kDeployed };

const char* nameOf(tPhase phase)
{
    switch (phase) {
    case tPhase::kBefore: return "before configure";
    case tPhase::kConfigured: return "configured";
    case tPhase::kDeployed: return "deployed";
    }
    // The switch has a case for each enumerator and no default, so a compiler can warn when a
    // phase is added. This return only closes the path after it.
    return "";
}

// Neither taken nor absent: a request could borrow it now.
bool switchStateIsFree()
{
    const auto& registry = nQVKOR100::switchStateRegistry();
    // A slot may be empty, hence the null test. The first entry owned by the driver's GUID decides
    // the result.
    for (u32 slot = 0; slot < registry.capacity(); ++slot) {
        const auto* entry = registry.entryAt(slot);
        if (entry != nullptr && entry->owner() == kDriverGUID) return !entry->isTaken();
    }
    // Reached when no entry has the driver's GUID, which passes as well: the table test also asks
    // this before configure.
    return true;
}

// Returns 0 when the status has no description or no property item. The table expects 6106 or
// 8923, so a missing item shows up as a mismatch.
i32 propertyOf(const tStatus2& status)
{
    const nQVTESK100::tStatus2Description* description = status.getDescription();
    // The search reports into a status of its own, so it cannot alter the one under test.
    tStatus2 own;
    u64 index = 0;
    // The null test has to come first, as the search is called on the description. A successful
    // search leaves the item's position in index.
    if (description == nullptr || description->findMatchingUsageType(nQVKOR100::nUsage::kProperty, index, own) == 0)
        return 0;
    return nQVULM100::brokerCast<nQVTESK100::tPropertyIDReportable>(&description->itemAt(index))->propertyID();
}

class ControlTable : public DriverTest {
protected:
    // Each phase builds on the one before: a bare driver, then a configured one, then a configured
    // one that has also been deployed. The caller owns the result.
    tCreatedDriver inPhase(tPhase phase)
    {
        if (phase == tPhase::kBefore) return tDriverBench::createDriver();
        tCreatedDriver driver = configured();
        if (phase == tPhase::kDeployed) {
            tStatus2 status;
            driver->deploy(status);
            // An ASSERT would not compile here, because it needs a function returning void. A
            // failed deploy is recorded and the driver is still returned.
            EXPECT_EQ(status.getCode(), 0);
        }
        return driver;
    }
};

TEST_F(ControlTable, EveryCodeAnswersAsStatedInEachState)
{
    for (tPhase phase : {tPhase::kBefore, tPhase::kConfigured, tPhase::kDeployed}) {
        for (const tRow& row : table()) {
            SCOPED_TRACE(std::to_string(row.code) + " " + nameOf(phase));
            // A new driver for each pair of row and phase, 48 rows by 3 phases or 144 in all,
            // keeps one request's effects, such as the deployment by 1005, away from the next.
            tCreatedDriver driver = inPhase(phase);
            tStatus2 status;
            std::vector<u8> answer = driver->send(row.code, row.input, row.output, status);
            i32 expected = phase == tPhase::kBefore ? row.before
                : phase == tPhase::kConfigured      ? row.configured
                                                    : row.deployed;
            EXPECT_EQ(status.getCode(), expected);
            if (status.isFatal()) {
                const auto* guid = guidItem(status);
                // Stops the test, since the next line reads through the pointer.
                ASSERT_NE(guid, nullptr) << "no driver GUID item";
                EXPECT_EQ(guid->guid(), kDriverGUID);
                // The row's property belongs to the -200197 answer only. Row 1015 gives 6106 but
                // answers -223106 before configure and -200022 when deployed, and there the
                // property is not looked at.
                if (row.property && status.getCode() == kProperty) {
                    EXPECT_EQ(propertyOf(status), *row.property);
                }
            } else if (phase == tPhase::kConfigured && row.answer) {
                // An empty vector in the row, as for 1001, demands that nothing was written;
                // std::nullopt asks for no comparison.
                EXPECT_EQ(answer, *row.answer);
            }
            // A deployed driver rightly holds the switch state, and 1005 sent to a configured
            // driver deploys it, so neither case can be expected to leave it free.
            if (phase != tPhase::kDeployed && row.code != 1005) {
                EXPECT_TRUE(switchStateIsFree());
            }
        }
    }
}

// A missing block, a block cut short or a name the device lacks: an error or a clean answer, never
// a crash, and the switch state is free afterwards.
TEST_F(ControlTable, BadBlocksFailCleanly)
{
    for (const tRow& row : table()) {
        if (row.code == 1004 || row.code == 1005) continue;  // lifecycle, covered on their own
        SCOPED_TRACE(row.code);
        {
            tCreatedDriver driver = configured();
            tStatus2 status;
            // First round: neither an input nor an output block, whatever the row normally sends.
            driver->send(row.code, std::nullopt, std::nullopt, status);
            if ((row.input || row.output) && row.code != 1001) {
                bool optional = row.code == 1029 || row.code == 1030 || row.code == 1031 || row.code == 1032;
                // Rows that fail even with good blocks keep their own code, as 1015 does with
                // -200197, so -223100 is required only where the full request succeeds.
                if (!optional && row.configured == kOk) {
                    EXPECT_EQ(status.getCode(), kInvalid) << "without blocks";
                }
            }
            EXPECT_TRUE(switchStateIsFree());
        }
        // Besides skipping rows with nothing to cut, this keeps size() - 1 below from wrapping
        // around at zero.
        if (!row.input || row.input->empty()) continue;
        // Nothing, half, and all but the last byte: a four-byte input is cut to 0, 2 and 3 bytes.
        for (size_t cut : {size_t{0}, row.input->size() / 2, row.input->size() - 1}) {
            tCreatedDriver driver = configured();
            tStatus2 status;
            std::vector<u8> shortInput(row.input->begin(), row.input->begin() + static_cast<long>(cut));
            driver->send(row.code, shortInput, row.output, status);
            if (row.code != 1001) {
                // Which error it is stays open, because a code such as 1029 refuses with -200193
                // whatever its block holds.
                EXPECT_TRUE(status.isFatal()) << "cut at " << cut;
            }
            EXPECT_TRUE(switchStateIsFree());
        }
    }
}

TEST_F(ControlTable, UnknownNamesFailWithTheModelsCode)
{
    struct tCase {
        u32 code;
        std::vector<u8> input;
        i32 error;
    };
    // Names standing where the table has r0, c0 or c1 fail with -200181, those standing where it
    // has kr0c1 with -200202. The first case puts a good relay before the bad one, so a partly
    // valid list must fail too.
    const tCase cases[] = {
        {1006, tDriverRequests::relayStateActionStream({u"kr0c1", u"nope"}), -200202},
        {1007, tDriverRequests::relayStateActionStream({u"nope"}), -200202},
        {1008, tDriverRequests::terminalActionStream({{nQVHost::nActionType::kConnect, u"r0", u"nope"}}), -200181},
        {1009, tDriverRequests::relayActionStream({{nQVHost::nActionType::kOpenRelay, u"nope"}}), -200202},
        {1014, tDriverRequests::terminalActionStream({{nQVHost::nActionType::kConnect, u"nope", u"c1"}}), -200181},
        {1019, nameAnd(u"nope", 10440), -200181},
        {1028, nameAnd(u"nope", 1), -200202},
        {1040, nameAnd(u"nope", 0), -200181},
        {1041, name(u"nope"), -200181},
        {1042, name(u"nope"), -200181},
        {1046, name(u"nope"), -200202},
        {1046, name(u""), -223100},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.code);
        tCreatedDriver driver = configured();
        tStatus2 status;
        // An output block goes along even with codes whose row has none, such as 1008, so that a
        // stray answer would be seen.
        std::vector<u8> answer = driver->send(c.code, c.input, kAnyOutput, status);
        EXPECT_EQ(status.getCode(), c.error);
        EXPECT_TRUE(answer.empty()) << "an answer was written";
        // The directories name what they did not find; the driver adds nothing to that.
        EXPECT_NE(status.getDescription(), nullptr);
        EXPECT_TRUE(switchStateIsFree());
    }
}

// The driver core's own dispatch, which a concrete driver's control may pass over: an error that came
// in without a description leaves with the driver GUID, and no handler ran.
TEST_F(ControlTable, TheCoreDispatchNamesTheDriverOnAnErrorItWasGiven)
{
    tCreatedDriver driver = configured();
    nQVKOR100::tDriver& core = driver.bench();
    // One code that the table answers with success and one without a handler: the incoming error
    // must win over both outcomes.
    for (u32 code : {1003u, 1022u}) {
        SCOPED_TRACE(code);
        nQVFENRA100::tParameterBlock out(kAnyOutput);
        tStatus2 status;
        status.setBareCode(-1);
        // The qualified name switches off virtual dispatch, so the core's own control runs even
        // where the concrete driver overrides it.
        core.nQVKOR100::tDriver::control(code, nullptr, &out, status);
        EXPECT_EQ(status.getCode(), -1);
        const auto* guid = guidItem(status);
        ASSERT_NE(guid, nullptr);
        EXPECT_EQ(guid->guid(), kDriverGUID);
        EXPECT_EQ(out.getSize(), 0u);
    }
    EXPECT_TRUE(switchStateIsFree());
}

TEST_F(ControlTable, ARequestWithAnErrorAlreadyDoesNothing)
{
    // One driver serves the whole table, because no request may have any effect on it.
    tCreatedDriver driver = configured();
    for (const tRow& row : table()) {
        tStatus2 status;
        status.setBareCode(-1);
        driver->send(row.code, row.input, row.output, status);
        EXPECT_EQ(status.getCode(), -1) << row.code;
        // Unlike the core's dispatch tested above, send leaves the incoming error without a
        // description, so no GUID is added here.
        EXPECT_EQ(status.getDescription(), nullptr) << row.code;
    }
    EXPECT_TRUE(bench.control().log.empty());
}

}  // namespace
