/*
 * Holds the list texts and check box tables that turn numeric codes and option bits into words. A
 * text's position in its list is its code, so inserting, moving or removing an entry changes what
 * stored configurations mean. The comparison in ConfigFile looks texts up here, while its range
 * check repeats the last codes as plain numbers, so a longer list needs a change there too.
 */
#include "core/ConfigCodes.h"

const QStringList PortSpeedTexts = {"4800", "9600", "19200", "38400", "57600"};
// The first five codes agree with PortSpeedTexts, so 3 is 38400 in both; only code 5 is extra.
const QStringList Out2SpeedTexts = {"4800", "9600", "19200", "38400", "57600", "115200"};
// The code is not the number of seconds: code 3 means 5 seconds.
const QStringList PrioTimeoutTexts = {"1 sec.", "2 sec.", "3 sec.", "5 sec.", "10 sec.", "30 sec."};
// With "--" at 0, the codes 1 to 5 read as their own number.
const QStringList PriorityTexts = {"--", "1", "2", "3", "4", "5"};
const QStringList HostDataModeTexts = {"No", "Yes", "Override"};
// The positions of "Plain Text" (5) and "SeaTalk" (6) must match InputModePlainText and
// InputModeSeaTalk.
const QStringList InputModeTexts = {"NMEA",         "NMEA (ERR)", "NMEA (CR/LF)", "Text to NMEA",
                                    "Text to PTXT", "Plain Text", "SeaTalk"};
// "Automatic" must stay at 9, the value of HostSpeedAutomatic.
const QStringList HostSpeedTexts = {"4800",   "9600",   "19200",  "38400",  "57600",
                                    "115200", "230400", "460800", "921600", "Automatic"};

const QStringList DeviceFunctionTexts = {
    "NMEA 0183 Gateway",              // 0
    "PC Gateway",                     // 1
    "AIS",                            // 2
    "AIS (< V2)",                     // 3
    "Autopilot",                      // 4
    "Depth",                          // 5
    "Depth & Speed",                  // 6
    "Display/User Interface/Plotter", // 7
    "DSC (< V2)",                     // 8
    "ECDIS ( < V2)",                  // 9
    "ECS (< V2)",                     // 10
    "EPIRB",                          // 11
    "EPIRB (< V2)",                   // 12
    "General Purpose Display (< V2)", // 13
    "Heading (< V2)",                 // 14
    "Ownship Attitude",               // 15
    "Integrated Instruments (< V2)",  // 16
    "Integrated Navigation (< V2)",   // 17
    "Integrated Navigation System",   // 18
    "Man Overboard",                  // 19
    "MF/HF Radio (< V2)",             // 20
    "Ownship Position (GNSS)",        // 21
    "Ownship Position (Loran C)",     // 22
    "Radar",                          // 23
    "Rudder",                         // 24
    "Satellite Communications",       // 25
    "Speed",                          // 26
    "Turn Rate (< V2)",               // 27
    "VHF Radio with DSC",             // 28
    "Voyage Data Recorder",           // 29
    "Voyage Data Recorder (< V2)",    // 30
    "Water Temperature",              // 31
    "Weather Instrument (< V2)",      // 32
    "Wind/Pressure/Humidity",         // 33
};

// Indexed by the state of bit 0 of the general options: clear gives "Default Route", set gives
// "Block".
const QStringList ModeFilterTexts = {"Default Route", "Block"};

// Bits 2 to 20 without a gap, hence 19 entries. Bits 0 and 1 get their names in bitName of
// ConfigFile.cpp.
const std::array<TOptionBit, 19> GeneralOptionBits = {{
    {"chbRawST", 2, "Raw SeaTalk (PZRTST)"},
    {"chbPrioGPSStatus", 3, "Check GPS status"},
    {"chbCOGtoHDT", 4, "COG to True Heading (VTG -> HDT)"},
    {"chbHDGConv", 5, "Heading Magnetic <--> True (HDG/HDM <--> HDT)"},
    {"chbRevHdng", 6, "Reverse Heading  (HDM/HDG/HDT)"},
    {"chbVTGConv", 7, "GPS Speed to Log Speed (VTG -> VHW)"},
    {"chbVHWConv", 8, "Log Speed to GPS Speed (VHW -> VTG)"},
    {"chbVWRtoMWV", 9, "VWR <--> MWV"},
    {"chbReltoTheorWind", 10, "Relative to Theoretical Wind (MWV,R -> MWV,T)"},
    {"chbNoPinning", 11, "Suppress Pinning"},
    {"chbChanTAG", 12, "TAG Blocks"},
    {"chbNmeaV15", 13, "Output NMEA V1.5"},
    {"chbModbus", 14, "Modbus"},
    {"chbModbusError", 15, "Enable Diagnostics"},
    {"chbAISMobAlarm", 16, "AIS MOB Alarm"},
    {"chbStDepthM", 17, "SeaTalk depth in meters"},
    {"chbRevSpeed", 18, "Reverse Speed (VBW)"},
    {"chbNoDiv", 19, "Ignore Divisor"},
    {"chbAIStoGNSS", 20, "AIS Own Position to GPS data"},
}};

// Bit 8 and bits 10 to 29 have no entry; a lookup goes by the Bit member, not by the array
// position.
const std::array<TOptionBit, 11> N2KOptionBits = {{
    {"chbTxRMC", 0, "RMC"},
    {"chbTxGGA", 1, "GGA"},
    {"chbTxGLL", 2, "GLL"},
    {"chbTxVTG", 3, "VTG"},
    {"chbTxRMB", 4, "RMB"},
    {"chbTxAPB", 5, "APB"},
    {"chbTxXTE", 6, "XTE"},
    {"chbTxZDA", 7, "ZDA/PGN 126992"},
    {"chbGNSS10Hz", 9, "10Hz"},
    {"chbConvUnknownPGNs", 30, "From unknown PGN's"},
    {"chbConvAllPGNs", 31, "From all PGN's"},
}};
