#include "package/staticInitializers.h"

#include "platform/vek/memory.h"

namespace nQVKOR100 {
namespace {

struct tExitNode {
    tExitNode* next;
    tExitFunction function;
};

u32 gCount = 0;
bool gRan = false;
bool gFailed = false;
tExitNode* gExitList = nullptr;

void countDown() noexcept
{
    if (gCount > 0) --gCount;
}

void runExitList() noexcept
{
    while (gExitList != nullptr) {
        tExitNode* node = gExitList;
        node->function();
        gExitList = node->next;
        nQVVEK100::_memDelete(node);
    }
}

}  // namespace

i32 atexit(tExitFunction function) noexcept
{
    auto* node = static_cast<tExitNode*>(nQVVEK100::_memNewUsingKernel(sizeof(tExitNode)));
    if (node == nullptr) return 1;
    node->next = gExitList;
    node->function = function;
    gExitList = node;
    return 0;
}

void countModuleReference() noexcept
{
    ++gCount;
    if (atexit(countDown) == 0) return;
    countDown();
    initializerLostItsDestroyer();
}

void pkgRunStaticInitializers() noexcept
{
    if (gCount != 0) {
        ++gCount;
        return;
    }
    gRan = true;
    gFailed = false;
    for (tStaticInitializer initializer : staticInitializerTable()) {
        if (gFailed) break;
        if (initializer != nullptr) initializer();
    }
}

void pkgRunExitList() noexcept
{
    if (gCount == 1 && gRan) {
        runExitList();
        gRan = false;
        return;
    }
    countDown();
}

u32 staticReferenceCount() noexcept { return gCount; }

void initializerLostItsDestroyer() noexcept { gFailed = true; }
bool staticInitializationFailed() noexcept { return gFailed; }

}  // namespace nQVKOR100
