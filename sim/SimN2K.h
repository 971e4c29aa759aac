#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

// One device on the simulated NMEA 2000 network.
struct SimN2KDevice {
    quint8 Address = 0;
    quint64 Name = 0;         // as claimed, the 16 hexadecimal digits read as one number
    QString ModelId;          // product information: model ID and serial code
    QString SerialCode;
    bool AnswersProductInfo = true;
};

// The NMEA 2000 network behind the simulated multiplexer: it answers the ISO requests that the
// program asks the device to send ("PZRTNR,pgn,destination").
class SimN2KBus {
public:
    SimN2KBus(); // the devices of tests/fixtures/n2k/simulated-bus.txt

    QList<SimN2KDevice> Devices;
    // Misbehaviour for error tests: product information answers come this many milliseconds
    // after their request (0: at once); and with UnrequestedReports, reports that nobody asked
    // for go with the answers: one for address 255 after the claims and after every product
    // information answer, and a second copy of that answer.
    int ProductInfoDelayMs = 0;
    bool UnrequestedReports = false;

    // n devices at addresses 0.. (at most 252), each with its own NAME and product information.
    void FillSynthetic(int n);
    // The answer to one "PZRTNR" command: address claims as "QKPGN", product information as
    // "PZRTNP". Nothing for other PGNs or addresses without a device.
    QByteArray Answer(QByteArrayView line) const;
    // How late the answer to that command goes out, in milliseconds.
    int AnswerDelayMs(QByteArrayView line) const;
};
