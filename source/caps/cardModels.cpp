#include "caps/cardModels.h"

#include "lib/registers/textRoutines.h"

#include <algorithm>

namespace nQVTESSEL100 {
namespace {

constexpr u32 kNone = 0xFFFFFFFF;

// clang-format off
constexpr tCardModel kCardModels[] = {
    // product  model            topology     cards close  open  related1 related2 relays rows cols wires power settle spare2,3
    {29896, "EmulationCard", "Emulation", 1,   350,  100, kNone,  kNone,  128,   4, 32, 1, 50,  32, 1},
    {29968, "B11",           "B11",       6,   500,  300, 29811,  29963,  176,   4, 43, 1, 50, 184, 1},
    {29969, "B12",           "B12",       6,   500,  300, 29812,  29965,  176,   8, 21, 1, 50, 184, 1},
    {29970, "B16",           "B16",       6,   350,  100, 29813,  29966,  348,   4, 86, 1, 63, 362, 1},
    {29971, "B17",           "B17",       6,   350,  100, 29814,  29967,  376,   8, 46, 1, 63, 391, 1},
    {30075, "B13",           "B13",       6,   500,  300, 30073,  30074,  160,  16,  9, 1, 50, 168, 1},
    {30078, "B14",           "B14",       6,   500,  300, 30076,  30077,  176,   4, 21, 2, 50, 184, 1},
    {30081, "B15",           "B15",       6,   500,  300, 30079,  30080,  160,   8,  9, 2, 50, 168, 1},
    {30084, "B18",           "B18",       6,   350,  100, 30082,  30083,  368,  16, 22, 1, 63, 383, 1},
    {30087, "B19",           "B19",       6,  3000, 3000, 30085,  30086,  288,   4, 71, 2,  0,  27, 2},
    {30090, "B20",           "B20",       6,  3000, 3000, 30088,  30089,  280,   8, 34, 2,  0,  27, 2},
    {30475, "B21",           "B21",       6,   350,  100, 30420,      0,  344,   4, 84, 1, 63, 362, 1},
};
// clang-format on

// A name composed on the stack, in the units of C; the longest name of the table is far below its
// room, and text beyond the room is dropped.
template <class C> class tName {
public:
    tName& operator<<(std::string_view text) noexcept
    {
        for (char c : text)
            if (length_ < kRoom) text_[length_++] = static_cast<C>(c);
        return *this;
    }
    tName& operator<<(u32 value) noexcept
    {
        char digits[21];
        char* end = nQVKOR100::formatUnsignedDecimal(digits, value);
        return *this << std::string_view(digits, static_cast<u64>(end - digits));
    }
    std::basic_string_view<C> view() const noexcept { return {text_, length_}; }

private:
    static constexpr u64 kRoom = 64;
    C text_[kRoom] = {};
    u64 length_ = 0;
};

}  // namespace

const tCardModel* findCardModel(u32 productID) noexcept
{
    const auto* row = std::ranges::find(kCardModels, productID, &tCardModel::productID);
    return row == std::end(kCardModels) ? nullptr : row;
}

// n cards of a model with r rows, c columns and w wires form a matrix of r rows and n × c columns:
// code "wWrx(n×c)M", model name "model" or "model_n", topology name "model/w-Wire rxc Matrix" or
// "model(n)/w-Wire rx(n×c) Matrix".
void buildCapabilities(const tCardModel& model, tTesselCapabilities& record, tStatus2& status) noexcept
{
    record.closeTime = model.closeTime;
    record.openTime = model.openTime;
    record.productID = model.productID;
    record.relatedProductID1 = model.relatedProductID1;
    record.relatedProductID2 = model.relatedProductID2;
    record.relayCount = model.relayCount;
    record.rows = model.rows;
    record.columns = model.columns;
    record.spare1 = 1;
    record.wires = model.wires;
    record.powerPerClosedRelay = model.powerPerClosedRelay;
    record.settleTime = model.settleTime;
    record.spare2 = model.spare2And3;
    record.spare3 = model.spare2And3;
    for (u32 n = 1; n <= model.maxCards; ++n) {
        u32 columns = n * model.columns;
        tName<char16_t> code;
        code << model.wires << "W" << model.rows << "x" << columns << "M";
        tName<char16_t> modelName;
        modelName << model.model;
        tName<char> topologyName;
        topologyName << model.topologyModel;
        if (n > 1) {
            modelName << "_" << n;
            topologyName << "(" << n << ")";
        }
        topologyName << "/" << model.wires << "-Wire " << model.rows << "x" << columns << " Matrix";
        tName<char16_t> cardModelName;
        cardModelName << model.model;
        record.addConfiguration(n, code.view(), modelName.view(), topologyName.view(), cardModelName.view(), status);
    }
}

}  // namespace nQVTESSEL100
