/*
 * Lists the computer's IPv4 addresses as adapters, one entry per address, and tells which of them
 * a broadcast search can use and where it should send.
 */
#include "core/NetAdapters.h"

#include "core/XPort.h"

#include <QNetworkInterface>

quint32 BroadcastOf(const TAdapter &adapter)
{
    if (adapter.Broadcast != 0)
        return adapter.Broadcast;
    // Sets the host bits to one: with a prefix of 24, the first three bytes stay and the last
    // becomes 255.
    return adapter.Address | ~MaskOfLength(adapter.PrefixLength);
}

bool IsSearchable(const TAdapter &adapter)
{
    return adapter.Up && adapter.Address != 0 && !adapter.Loopback && adapter.CanBroadcast;
}

QList<TAdapter> MachineAdapters()
{
    QList<TAdapter> list;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            bool isV4 = false;
            const quint32 ip = e.ip().toIPv4Address(&isV4);
            if (!isV4)
                continue;
            TAdapter a;
            a.Name = i.humanReadableName();
            a.Address = ip;
            // Qt reports an unknown prefix length as -1, which becomes 0 here.
            a.PrefixLength = qMax(0, e.prefixLength());
            bool hasBroadcast = false;
            const quint32 broadcast = e.broadcast().toIPv4Address(&hasBroadcast);
            a.Broadcast = hasBroadcast ? broadcast : 0;
            a.Up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
            a.Loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            // Without a broadcast address from the system the adapter is still listed, but
            // IsSearchable turns it down.
            a.CanBroadcast = hasBroadcast && flags.testFlag(QNetworkInterface::CanBroadcast);
            list << a;
        }
    }
    return list;
}
