// I/O request packets of the kernel.
//
// An IRP carries one request: its major and minor function with their parameters, and its result
// (status and information). The stand-in keeps one stack location per IRP: a driver that passes
// an IRP on hands the same packet to the next driver. IRPs built here are completed once; the
// completion copies the result to the sender's status block, sets the sender's event and frees the
// packet. An IRP that no driver completes stays the sender's, who frees it with freeIrp.
#pragma once

#include "platform/kernel/device.h"
#include "platform/kernel/ntStatus.h"
#include "platform/kernel/sync.h"
#include "platform/qvTypes.h"

#include <array>
#include <bit>

namespace nKernel {

// Major functions.
inline constexpr u8 kIrpCreate = 0;
inline constexpr u8 kIrpClose = 2;
inline constexpr u8 kIrpRead = 3;
inline constexpr u8 kIrpDeviceControl = 14;
inline constexpr u8 kIrpInternalDeviceControl = 15;
inline constexpr u8 kIrpCleanup = 18;
inline constexpr u8 kIrpPower = 22;
inline constexpr u8 kIrpSystemControl = 23;
inline constexpr u8 kIrpPnp = 27;

// Minor functions of PnP.
inline constexpr u8 kPnpStartDevice = 0;
inline constexpr u8 kPnpQueryRemoveDevice = 1;
inline constexpr u8 kPnpRemoveDevice = 2;
inline constexpr u8 kPnpCancelRemoveDevice = 3;
inline constexpr u8 kPnpStopDevice = 4;
inline constexpr u8 kPnpQueryStopDevice = 5;
inline constexpr u8 kPnpCancelStopDevice = 6;
inline constexpr u8 kPnpQueryDeviceRelations = 7;
inline constexpr u8 kPnpQueryInterface = 8;
inline constexpr u8 kPnpQueryCapabilities = 9;
inline constexpr u8 kPnpQueryResources = 10;
inline constexpr u8 kPnpQueryResourceRequirements = 11;
inline constexpr u8 kPnpQueryDeviceText = 12;
inline constexpr u8 kPnpQueryId = 19;
inline constexpr u8 kPnpQueryBusInformation = 21;
inline constexpr u8 kPnpDeviceUsageNotification = 22;
inline constexpr u8 kPnpSurpriseRemoval = 23;

// Minor functions of power.
inline constexpr u8 kPowerSetPower = 2;
inline constexpr u8 kPowerQueryPower = 3;

enum class tRelationType : u32 { kBus = 0, kEjection = 1, kPowerRelations = 2, kRemoval = 3, kTargetDevice = 4 };
enum class tIdType : u32 { kDeviceId = 0, kHardwareIds = 1, kCompatibleIds = 2, kInstanceId = 3 };
enum class tTextType : u32 { kDescription = 0, kLocation = 1 };
enum class tPowerType : u32 { kSystem = 0, kDevice = 1 };

// Device power states D0 to D3, and the working system state.
inline constexpr u32 kPowerD0 = 1;
inline constexpr u32 kPowerD1 = 2;
inline constexpr u32 kPowerD2 = 3;
inline constexpr u32 kPowerD3 = 4;
inline constexpr u32 kSystemWorking = 1;

// The relations a PnP query answers: a pool block of `count` referenced device objects.
struct tDeviceRelations {
    u32 count;
    tDeviceObject* objects[1];
};
constexpr u64 relationsSize(u32 count) noexcept
{
    return sizeof(tDeviceRelations) + (count == 0 ? 0 : (count - 1)) * sizeof(void*);
}

using tGuid = std::array<u8, 16>;

inline constexpr u32 kPnpBus = 15;

struct tPnpBusInformation {
    tGuid busTypeGuid;
    u32 legacyBusType;
    u32 busNumber;
};

// Flags of the capabilities record.
namespace nCapability {
inline constexpr u32 kDeviceD1 = 1u << 0;
inline constexpr u32 kDeviceD2 = 1u << 1;
inline constexpr u32 kLockSupported = 1u << 2;
inline constexpr u32 kEjectSupported = 1u << 3;
inline constexpr u32 kRemovable = 1u << 4;
inline constexpr u32 kDockDevice = 1u << 5;
inline constexpr u32 kUniqueId = 1u << 6;
inline constexpr u32 kSilentInstall = 1u << 7;
inline constexpr u32 kRawDeviceOk = 1u << 8;
inline constexpr u32 kSurpriseRemovalOk = 1u << 9;
inline constexpr u32 kWakeFromD0 = 1u << 10;
inline constexpr u32 kWakeFromD1 = 1u << 11;
inline constexpr u32 kWakeFromD2 = 1u << 12;
inline constexpr u32 kWakeFromD3 = 1u << 13;
inline constexpr u32 kHardwareDisabled = 1u << 14;
inline constexpr u32 kNonDynamic = 1u << 15;
inline constexpr u32 kWarmEjectSupported = 1u << 16;
inline constexpr u32 kNoDisplayInUi = 1u << 17;
}  // namespace nCapability

inline constexpr u32 kSystemPowerStates = 7;

struct tDeviceCapabilities {
    u16 size;
    u16 version;
    u32 flags;
    u32 address;
    u32 uiNumber;
    std::array<u32, kSystemPowerStates> deviceState;
    u32 systemWake;
    u32 deviceWake;
    u32 d1Latency;
    u32 d2Latency;
    u32 d3Latency;
};
static_assert(sizeof(tDeviceCapabilities) == 64);

struct tIoStatus {
    tNtStatus status;
    u64 information;  // a count, or the address of a pool block that the answer hands over
};

template <class T> T* informationBlock(u64 information) noexcept { return std::bit_cast<T*>(information); }
inline u64 informationOf(const void* block) noexcept { return std::bit_cast<u64>(block); }

struct tIoStackLocation {
    u8 majorFunction;
    u8 minorFunction;
    union {
        struct {
            u32 outputLength;
            u32 inputLength;
            u32 controlCode;
            void* type3InputBuffer;
        } deviceControl;
        struct {
            tRelationType type;
        } queryRelations;
        struct {
            tIdType type;
        } queryId;
        struct {
            tTextType type;
            u32 locale;
        } queryText;
        struct {
            tDeviceCapabilities* capabilities;
        } capabilities;
        struct {
            tPowerType type;
            u32 state;
        } power;
    } parameters;
};

// The transfer type in the low two bits of a control code.
inline constexpr u32 kMethodBuffered = 0;
inline constexpr u32 kMethodNeither = 3;
constexpr u32 methodOf(u32 controlCode) noexcept { return controlCode & 3; }

struct tIrp {
    tIoStatus ioStatus;
    void* systemBuffer;
    void* userBuffer;
    bool pendingReturned;
    tIoStackLocation stack;
    // The sender's: where the result goes at completion, and the event that is then set.
    tIoStatus* senderStatus;
    tEvent* senderEvent;
    bool completed;
};

inline tIoStackLocation* currentStackLocation(tIrp* irp) noexcept { return &irp->stack; }

// A request of the given major function, status kNtNotSupported, no information. Null when the
// packet cannot be allocated.
tIrp* buildSynchronousRequest(u8 majorFunction, tEvent* event, tIoStatus* ioStatus) noexcept;
// A device control: for a buffered code the system buffer is the input; for a neither code the
// input is the stack location's; the output is the user buffer.
tIrp* buildDeviceIoControlRequest(u32 controlCode, void* input, u32 inputLength, void* output, u32 outputLength,
    bool internal, tEvent* event, tIoStatus* ioStatus) noexcept;
void freeIrp(tIrp* irp) noexcept;

// Hands the IRP to the driver of `device`. A driver that returns kNtPending completes it later.
tNtStatus callDriver(tDeviceObject* device, tIrp* irp) noexcept;
void markPending(tIrp* irp) noexcept;
// Completes the IRP; it must not be touched afterwards.
void completeRequest(tIrp* irp) noexcept;

// Sends the IRP and waits for its completion; the result of the request.
tNtStatus callDriverAndWait(tDeviceObject* device, tIrp* irp, tEvent& event, tIoStatus& ioStatus) noexcept;

// Asks the PnP manager to query the device's relations of that type again, on its own thread.
void invalidateDeviceRelations(tDeviceObject* physicalDevice, tRelationType type) noexcept;

}  // namespace nKernel
