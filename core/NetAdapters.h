#pragma once

#include <QList>
#include <QString>

// One network adapter of this computer with one of its IPv4 addresses.
struct TAdapter {
    QString Name;
    quint32 Address = 0; // IPv4, first byte most significant; 0 for none
    int PrefixLength = 0;
    quint32 Broadcast = 0; // its own broadcast address; 0: the one its prefix gives
    bool Up = true;
    bool Loopback = false;
    bool CanBroadcast = true; // false for point-to-point links, which no search can use
};

// Where a search went: to each adapter's own broadcast address, or to one address instead.
struct TSearchScope {
    QList<TAdapter> Adapters; // every adapter of this computer, as read for the search
    QList<TAdapter> Searched; // those the search actually went out on
    QString Only;             // the one address that replaced them all; empty when none did
};

quint32 BroadcastOf(const TAdapter &adapter);
// An adapter a search can go out on: up, with an IPv4 address and a broadcast, not the loopback.
bool IsSearchable(const TAdapter &adapter);
// This computer's adapters with their IPv4 addresses.
QList<TAdapter> MachineAdapters();
