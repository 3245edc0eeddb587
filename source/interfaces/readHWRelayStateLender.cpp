#include "interfaces/readHWRelayStateLender.h"

namespace nQVKOR100 {

namespace {

iReadHWRelayStateLender* gLender = nullptr;

}  // namespace

void installReadHWRelayStateLender(iReadHWRelayStateLender* lender) noexcept { gLender = lender; }

iReadHWRelayStateLender* readHWRelayStateLender() noexcept { return gLender; }

}  // namespace nQVKOR100
