#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// List texts; the list index is the code.
extern const QStringList PortSpeedTexts;      // "4800" .. "57600" (inputs, output 1); output 2 adds "115200"
extern const QStringList Out2SpeedTexts;      // "4800" .. "115200"
extern const QStringList PrioTimeoutTexts;    // "1 sec." .. "30 sec."
extern const QStringList PriorityTexts;       // "--", "1" .. "5"
extern const QStringList HostDataModeTexts;   // "No", "Yes", "Override"
extern const QStringList InputModeTexts;      // "NMEA" .. "SeaTalk" (code 6 only for input 1)
extern const QStringList HostSpeedTexts;      // "4800" .. "921600", "Automatic"
extern const QStringList DeviceFunctionTexts; // the 34 device functions
extern const QStringList ModeFilterTexts;     // "Default Route", "Block"

inline constexpr int InputModeSeaTalk = 6;
inline constexpr int InputModePlainText = 5;
inline constexpr int HostSpeedAutomatic = 9;
inline constexpr int MaxDeviceInstance = 251;

// Route-mask bits.
inline constexpr int RouteBitIn1 = 0; // inputs 1..4 are bits 0..3
inline constexpr int RouteBitConv = 4;
inline constexpr int RouteBitN2K = 7;

// General option bits with a meaning of their own.
inline constexpr int OptModeFilterBlock = 0;
inline constexpr int OptIn1SeaTalk = 1;
inline constexpr int OptPrioGPSStatus = 3;
inline constexpr int OptChanTAG = 12;
inline constexpr int OptModbus = 14;
inline constexpr int OptModbusError = 15;
inline constexpr int OptAISMobAlarm = 16;
// NMEA 2000 option bits with a meaning of their own.
inline constexpr int N2KOptDBT = 8;

// One option bit shown by a check box.
struct TOptionBit {
    const char *Control; // objectName of the check box
    int Bit;
    const char *Caption;
};

// The check boxes of the general option mask (bits 2..20 except 0 and 1, which have other controls).
extern const std::array<TOptionBit, 19> GeneralOptionBits;
// The check boxes of the NMEA 2000 option mask (bit 8 is the DPT/DBT radio pair).
extern const std::array<TOptionBit, 11> N2KOptionBits;

// Capability word of the version answer.
inline constexpr quint16 CapFamilyMask = 0xE000;
inline constexpr quint16 CapFamilySupported = 0xA000;
inline constexpr quint16 CapN2K = 0x0010;
inline constexpr quint16 CapHostMask = 0x0007;

// Host interface kinds (capability bits 0 to 2).
enum THostInterface {
    hiSerial = 0,  // serial host port; the firmware update needs host speed code 3
    hiNoSpeed = 1, // host port without speed setting
    hiNetwork = 2, // network host port; the firmware update needs TCP
    hiWiFi = 3     // WiFi host port; the firmware update needs a serial connection
};
