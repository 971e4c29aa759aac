#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What the system knows about one serial port, for telling two alike USB adapters apart.
struct TSerialPortFacts {
    QString Description;  // the USB product text, e.g. "FT232R USB UART"
    QString Manufacturer; // e.g. "FTDI"
    QString SerialNumber; // the adapter's own serial number
    QStringList ById;     // names of the port under /dev/serial/by-id
};

// One line for the port list: the facts that are known, the maker left out where the product text
// already names it; empty when nothing is known.
QString SerialPortLabel(const TSerialPortFacts &facts);

// The names under byIdDir (symbolic links) that lead to the device file at location.
QStringList SerialPortByIdNames(const QString &location, const QString &byIdDir);

// The facts of every port the system lists, keyed by the name the port list shows (as
// GetSerialPorts gives it).
QHash<QString, TSerialPortFacts> SerialPortFactsByName(const QString &byIdDir = QStringLiteral("/dev/serial/by-id"));
