// Test controls of the device tree. Never included by the driver.
#pragma once

#include "platform/vek/deviceTree.h"

#include <optional>
#include <string>
#include <vector>

namespace nQVVEK100::nTest {

enum class tDeviceBus : u32 {
    kNone,  // the node gives out no bus
    kMemory,  // plain memory
    kModel,  // forwards to a hardware model
};

// Adds a node at the root without a bus, or gives the one already there.
iDevice* addDevice(u32 id) noexcept;
// Adds a node below `parent` (kNoDeviceID: at the root), in place of any node of that id. The model
// must outlive the node.
iDevice* addDevice(u32 id, u32 parent, tDeviceBus bus, iHardwareModel* model = nullptr) noexcept;
// Takes the node out of the tree; it is destroyed once its bus is no longer held.
void removeDevice(u32 id) noexcept;
// Takes every node out of the tree, and releases the allocated ones.
void clearDeviceTree() noexcept;
// While absent, findDeviceTree answers null.
void setDeviceTreeAbsent(bool absent) noexcept;
// Nodes that still exist, in the tree or held; acquisitions of buses not yet given back.
u64 liveDevices() noexcept;
u64 heldBuses() noexcept;

// What a node holds of the kinds that only the driver writes; nullopt when it has none.
std::optional<std::string> stringAttribute(iDevice* device, u32 id);
std::optional<std::vector<u8>> byteVectorAttribute(iDevice* device, u32 id);
bool hasFourCCAttribute(iDevice* device, u32 id);
// The attached nodes below a parent, in order of their ids.
std::vector<iDevice*> childrenOf(u32 parent);
// The next allocateDevice gives nothing; the next attachDevice fails with `code` (0: it succeeds).
void failNextAllocation() noexcept;
void failNextAttach(i32 code) noexcept;

}  // namespace nQVVEK100::nTest
