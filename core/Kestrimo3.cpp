/*
 * Passes opening and closing of the channel on to TComm unchanged.
 */
#include "core/Kestrimo3.h"

#include "core/Comms.h"

quint8 TKestrimo3::Open(int kind, const QString &address, int option)
{
    return FComm->Open(kind, address, option);
}

void TKestrimo3::Close() { FComm->Close(); }
