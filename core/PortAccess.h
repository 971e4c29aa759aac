#pragma once

#include <QSerialPort>
#include <QString>

// Why a serial port would not open, as far as the user can do something about it.
enum class TPortFailure {
    Other,            // anything else: the system's own text is shown
    NotFound,         // no such device (unplugged, or a stale name)
    PermissionDenied, // the user may not open the device
    Busy,             // another program holds the port
};

// Tells the failures apart from QSerialPort's error and from the device itself. Qt reports a
// refused open, a port that another program has opened exclusively and a port whose lock file
// another program holds all as PermissionError, so the device's access rights decide.
TPortFailure ClassifyPortFailure(const QString &path, QSerialPort::SerialPortError error);

// The name of the group that owns the device; empty when unknown or on systems without groups.
QString DeviceGroup(const QString &path);

// The lines shown below "Unable to open communication channel": the device path, what stands in
// the way and what the user can do. group is the device's owning group (may be empty);
// systemText is the system's error text, used for failures without advice of their own.
// Lines are separated by "\r", as in every message of the program.
QString PortFailureAdvice(const QString &path, TPortFailure failure, const QString &group,
                          const QString &systemText);

// The advice for a classified failure, with the owning group where it matters: what TComm
// keeps when a serial port would not open.
QString DescribePortFailure(const QString &path, TPortFailure failure, const QString &systemText);
