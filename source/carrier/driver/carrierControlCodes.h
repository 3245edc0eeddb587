// The control requests that the carrier serves itself. Every other code, 203022 among them, goes to
// the register marshal.
#pragma once

#include "platform/qvTypes.h"

namespace nQVTESSEL100::nCarrierControl {

inline constexpr u32 kDownloadFirmware = 203001;  // u32 count, then the image's bytes
inline constexpr u32 kStart = 203002;  // u32 skip-enumeration flag -> card map unless skipped
inline constexpr u32 kStop = 203003;
inline constexpr u32 kDeactivateCards = 203004;
inline constexpr u32 kAddDevice = 203005;  // device record
inline constexpr u32 kRemoveDevice = 203006;  // u32 device id
inline constexpr u32 kRemoveAllDevices = 203007;
inline constexpr u32 kReadRelayCounts = 203008;
inline constexpr u32 kGetDevices = 203009;  // -> device map
inline constexpr u32 kReserveLine = 203010;  // u32 device id, line, mode -> u32 1
inline constexpr u32 kUnreserveLine = 203011;  // the same; the mode is read and not used -> u32 1
inline constexpr u32 kQueryLine = 203012;  // the same -> u32 1 when the line is free for the device
inline constexpr u32 kGetCarrierInfo = 203013;  // -> carrier record
inline constexpr u32 kGetPoolCarriers = 203014;  // -> GUID vector
inline constexpr u32 kGetCarrierStatusBit = 203015;  // -> u32
inline constexpr u32 kGetThreadStatusFlag = 203016;  // u32 slot -> u32
inline constexpr u32 kGetSlotStatusFlag = 203017;  // u32 slot -> u32
inline constexpr u32 kGetCarrierPowerUsage = 203018;  // u32 slot or kAnySlot -> u32
inline constexpr u32 kGetCarrierPowerLimit = 203019;  // u32 slot or kAnySlot -> u32
inline constexpr u32 kGetSlotPowerUsage = 203020;  // u32 slot -> u32
inline constexpr u32 kGetSlotPowerLimit = 203021;  // u32 slot -> u32
inline constexpr u32 kMarshalled = 203022;
inline constexpr u32 kGetCardRevision = 203023;  // u32 slot -> one byte
inline constexpr u32 kGetCarrierBasePower = 203024;  // u32 slot or kAnySlot -> u32
inline constexpr u32 kGetSlotBasePower = 203025;  // u32 slot -> u32

inline constexpr u32 kFirst = kDownloadFirmware;
inline constexpr u32 kLast = kGetSlotBasePower;

// The slot of a carrier power request that names no slot.
inline constexpr u32 kAnySlot = 0xFFFFFFFF;

}  // namespace nQVTESSEL100::nCarrierControl
