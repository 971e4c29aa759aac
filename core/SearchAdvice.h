#pragma once

#include "core/XPort.h"

#include <QList>
#include <QString>
#include <QStringList>

// One network adapter of this computer, as the search explanation sees it.
struct TAdapter {
    QString Name;
    quint32 Address = 0; // IPv4, first byte most significant; 0 for none
    int PrefixLength = 0;
    bool Up = true;
    bool Loopback = false;
};

// What to tell a boat owner after a search: sentences to read, and when a module cannot be
// reached, its MAC and an address of the user's own network to give it.
struct TSearchAdvice {
    QStringList Lines;
    QString AssignMac;
    QString AssignIP;
    bool IsEmpty() const { return Lines.isEmpty(); }
};

// searched: where the search went (a broadcast address, or another one set for testing).
// Says nothing when every module found can be reached.
TSearchAdvice ExplainSearch(const QList<TAdapter> &adapters, const QList<TXPortModule> &modules,
                            const QString &searched);

// This computer's adapters with their IPv4 addresses, read for the explanation only.
QList<TAdapter> MachineAdapters();
