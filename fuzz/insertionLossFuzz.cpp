// The insertion-loss block of a CA3 module's parallel flash, read as the driver reads it: any block
// gives a table or an invalid one, and any lookup an answer or an error.
//
// Input: u8 product (an index into kProducts), u32 frequency, u8 path (an index into the product's
// paths and one beyond), then the block from its first byte; the rest of it is erased.
#include "fuzz/fuzzSupport.h"
#include "host/models/tCARegisters.h"
#include "host/models/tParallelFlashModel.h"
#include "switchDriver/ca3/tInsertionLossData.h"
#include "tests/support/hardwareBench.h"

#include <algorithm>
#include <array>

namespace {

using nQVKOR100::tInsertionLossData;

constexpr std::array<u32, 5> kProducts = {30138, 30301, 30303, 30283, 1};
constexpr std::array<const char16_t*, 5> kPaths = {
    u"ch0A->comA", u"CH3B->COMB", u"ch1->com", u"comA->sumAB", u"ch8->com"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    nQVFuzz::tInput input(data, size);
    u32 product = kProducts[input.u8At() % kProducts.size()];
    u32 frequency = input.u32At();
    const char16_t* path = kPaths[input.u8At() % kPaths.size()];
    std::vector<u8> block = input.rest();

    nQVFuzz::tNothingHeld held;
    nQVHost::tCARegisters registers{nQVHost::tCAArchitecture::kCA3, false};
    nQVTest::tPXIBench bench{registers, 32};
    nQVHost::tParallelFlashModel chip;
    bench.model.attachFlash(chip);
    std::copy_n(block.begin(), std::min<size_t>(block.size(), tInsertionLossData::kBlockSize),
        chip.memory().begin() + tInsertionLossData::kBlockAddress);
    {
        nQVKOR100::tSST39xx040FlashEEPROM flash;
        nQVTESK100::tStatus2 status;
        flash.initialize(bench.device(), 4096, status);
        tInsertionLossData table(product, flash, status);
        nQVTESK100::tStatus2 lookup;
        table.getInsertionLoss(path, frequency, lookup);
    }
    return 0;
}
