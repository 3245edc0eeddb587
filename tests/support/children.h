// Child devices of a platform device, as the platform layer creates and drives them.
#pragma once

#include "host/loader/tPlatformDevice.h"
#include "package/iPkgChildList.h"
#include "tests/support/module.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace nQVTest {

// Hardware IDs and a description as the platform passes them: each length counts the null.
class tChildIdentity {
public:
    tChildIdentity(std::initializer_list<std::u16string> hardwareIds = {u"QV\\RelayCard", u"QV\\Card"},
        std::u16string description = u"Relay card")
        : texts_(hardwareIds), description_(std::move(description))
    {
        for (const std::u16string& id : texts_) ids_.push_back({id.c_str(), static_cast<u32>(id.size() + 1)});
    }
    std::span<const nQVKOR100::tPkgText> ids() const { return ids_; }
    nQVKOR100::tPkgText description() const
    {
        return {description_.c_str(), static_cast<u32>(description_.size() + 1)};
    }

private:
    std::vector<std::u16string> texts_;
    std::vector<nQVKOR100::tPkgText> ids_;
    std::u16string description_;
};

// Serves a child's device controls: records each request and answers with a set status and byte
// count. Held requests wait inside the callback until they are let go.
class tRecordingCallback : public nQVKOR100::iPkgChildIoCallback {
public:
    struct tRequest {
        u32 controlCode;
        void* input;
        u32 inputLength;
        void* output;
        u32 outputLength;
    };

    void deviceControl(u32 controlCode, void* input, u32 inputLength, void* output, u32 outputLength,
        u64& bytesReturned, i32& status) noexcept override
    {
        std::unique_lock lock(lock_);
        requests_.push_back({controlCode, input, inputLength, output, outputLength});
        if (holding_) {
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holding_; });
            --held_;
        }
        bytesReturned = answerBytes;
        status = answerStatus;
    }

    void hold()
    {
        std::lock_guard guard(lock_);
        holding_ = true;
    }
    void waitUntilHeld(u32 count)
    {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] { return held_ >= count; });
    }
    void letGo()
    {
        {
            std::lock_guard guard(lock_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    std::vector<tRequest> requests()
    {
        std::lock_guard guard(lock_);
        return requests_;
    }

    i32 answerStatus = 0;
    u64 answerBytes = 0;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<tRequest> requests_;
    bool holding_ = false;
    u32 held_ = 0;
};

// A started platform device of the loaded module on a root bus of its own.
struct tDeviceTree {
    tDeviceTree() { EXPECT_EQ(parent.start(), nKernel::kNtSuccess); }

    nQVKOR100::iPkgChildList& list() { return *parent.childList(); }
    nKernel::tDeviceObject* createChild(
        u32 slot, u64 key, tRecordingCallback& callback, const tChildIdentity& identity = tChildIdentity())
    {
        nQVTESK100::tStatus2 status;
        nKernel::tDeviceObject* child =
            list().createChild(identity.ids(), identity.description(), key, 0, slot, &callback, status);
        EXPECT_EQ(status.getCode(), 0);
        return child;
    }
    // Lets the system learn of the children, as the platform does after creating them.
    void enumerate()
    {
        list().invalidateRelations();
        pnp.waitIdle();
    }

    nKernel::tRootBus bus;
    nKernel::tPnpManager pnp;
    nQVHost::tPlatformDevice parent{testModule(), pnp, bus};
};

}  // namespace nQVTest
