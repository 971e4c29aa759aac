#pragma once

#include <QString>
#include <QtGlobal>

// The program's copy of the device configuration. Everything starts at 0 or empty; a read or a
// loaded file overwrites only the fields it delivers.
struct TDeviceConfig {
    qint32 BaudIn1 = 0;
    qint32 BaudIn2 = 0;
    qint32 BaudIn3 = 0;
    qint32 BaudIn4Out1 = 0; // input 4 and output 1 are one port
    qint32 BaudOut2 = 0;
    qint32 PrioTimeout = 0;
    QString TalkerId[5];    // inputs 1 to 4, conversions; at most 2 characters each
    QString TagSource;      // written by the device after "s:" in its TAG blocks; at most 11
    quint32 RouteOut1 = 0;
    quint32 RouteOut2 = 0;
    qint32 ModeIn[4] = {};
    qint32 ModeOut1 = 0;
    qint32 ModeOut2 = 0;
    qint32 PrioIn[4] = {};
    qint32 PrioN2K = 0;
    quint32 Options = 0;
    quint32 N2KOptions = 0;
    qint32 DevFunc[6] = {}; // gateway devices: main, inputs 1 to 4, conversions
    qint32 DevInst[6] = {};
};

// Gateway devices, in array order.
enum TGatewayDevice { gdMain = 0, gdIn1, gdIn2, gdIn3, gdIn4, gdConv, GatewayDeviceCount };
