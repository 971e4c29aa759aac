#pragma once

#include "core/XPort.h"

#include <QList>
#include <QString>
#include <QStringList>

// What to tell a boat owner after a search: sentences to read, and when a module cannot be
// reached, its MAC and an address of the user's own network to give it.
struct TSearchAdvice {
    QStringList Lines;
    QString AssignMac;
    QString AssignIP;
    bool IsEmpty() const { return Lines.isEmpty(); }
};

// scope: this computer's adapters and where the search went. Says nothing when every module
// found can be reached.
TSearchAdvice ExplainSearch(const TSearchScope &scope, const QList<TXPortModule> &modules);
