#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// The 64-bit NAME that an NMEA 2000 device claims its address with, read as one number from its
// 16 hexadecimal digits (first digit most significant).
struct TN2KName {
    quint32 UniqueNumber = 0;     // bits 0-20
    quint16 ManufacturerCode = 0; // bits 21-31
    quint8 DeviceInstance = 0;    // bits 32-39 (lower 3 bits and upper 5 bits together)
    quint8 DeviceFunction = 0;    // bits 40-47
    quint8 DeviceClass = 0;       // bits 49-55
    quint8 SystemInstance = 0;    // bits 56-59
    quint8 IndustryGroup = 0;     // bits 60-62
    bool ArbitraryAddressCapable = false; // bit 63
};

TN2KName DecodeN2KName(quint64 name);

// Exactly 16 hexadecimal digits, either case.
bool ReadN2KName(QByteArrayView field, quint64 &name);

// Names from the published code registers; a code that is not listed shows as its number.
QString N2KManufacturerName(quint16 code);
QString N2KDeviceClassName(quint8 deviceClass);
QString N2KDeviceFunctionName(quint8 deviceClass, quint8 function);

// One line for a person: manufacturer, function, instance, e.g. "Raymarine Display, instance 30".
QString DescribeN2KName(quint64 name);
