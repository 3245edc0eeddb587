// The identity of a chassis module as its EEPROM keeps it: revision code, serial number and
// calibration date, read through the storage of the module's EEPROM (byte positions, values least
// significant byte first). A CA1 module must be asked to load its EEPROM before each read. The
// storages belong to their owners and must outlive these objects.
#pragma once

#include "registers/tRegisterField.h"
#include "utility/tAdaptivePollInterval.h"

namespace nQVKOR100 {

class iEEPROMData : public nQVVEK100::tKernelObject {
public:
    virtual ~iEEPROMData() = default;
    // Each is -1 when the status holds an error.
    virtual i32 getRevisionCode(tStatus2& status) noexcept = 0;
    virtual i32 getSerialNumber(tStatus2& status) noexcept = 0;
    virtual i32 getCalibrationDate(tStatus2& status) noexcept = 0;
};

// Revision code (2 bytes at 0), serial number (4 at 2), calibration date (4 at 6).
class tCA2AndVOLXA1EEPROMData : public iEEPROMData {
public:
    tCA2AndVOLXA1EEPROMData(iHWStorage* eeprom, tStatus2& status) noexcept;

    i32 getRevisionCode(tStatus2& status) noexcept override { return read(revision_, status); }
    i32 getSerialNumber(tStatus2& status) noexcept override { return read(serial_, status); }
    i32 getCalibrationDate(tStatus2& status) noexcept override { return read(calibration_, status); }

protected:
    static i32 read(const tRegisterField& field, tStatus2& status) noexcept;

    tRegisterField revision_;
    tRegisterField serial_;
    tRegisterField calibration_;
};

// The same fields, each read after the module has loaded its EEPROM: a load request (bit 1 of the
// control register) until the module clears its load-busy bit (bit 2 of the status register).
class tCA1EEPROMData final : public tCA2AndVOLXA1EEPROMData {
public:
    static constexpr u64 kLoadLimit = 50000;

    tCA1EEPROMData(iHWStorage* eeprom, iHWStorage* control, iHWStorage* statusRegister, tStatus2& status) noexcept;

    i32 getRevisionCode(tStatus2& status) noexcept override { return loadAndRead(revision_, status); }
    i32 getSerialNumber(tStatus2& status) noexcept override { return loadAndRead(serial_, status); }
    i32 getCalibrationDate(tStatus2& status) noexcept override { return loadAndRead(calibration_, status); }

private:
    i32 loadAndRead(const tRegisterField& field, tStatus2& status) noexcept;

    tAdaptivePollInterval poll_;
    tRegisterField loadRequest_;
    tRegisterField loadBusy_;
};

// The revision code as above; the serial number from the 4 bytes at 2 and the 4 at 6; the
// calibration date from the 4 bytes at 10.
class tVOLXA2EEPROMData final : public tCA2AndVOLXA1EEPROMData {
public:
    tVOLXA2EEPROMData(iHWStorage* eeprom, tStatus2& status) noexcept;

    i32 getSerialNumber(tStatus2& status) noexcept override;
    i32 getCalibrationDate(tStatus2& status) noexcept override { return read(date_, status); }

private:
    tRegisterField date_;
};

}  // namespace nQVKOR100
