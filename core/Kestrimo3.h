#pragma once

#include <QString>

class TComm;

// The device object: the main window opens and closes the channel only through it.
class TKestrimo3 {
public:
    explicit TKestrimo3(TComm *comm) : FComm(comm) {}
    quint8 Open(int kind, const QString &address, int option);
    void Close();
    TComm *Comm() const { return FComm; }

private:
    TComm *FComm;
};
