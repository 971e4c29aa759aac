#include "core/SearchAdvice.h"

#include <QNetworkInterface>

namespace {

bool isLinkLocal(quint32 ip) { return (ip >> 16) == 0xA9FE; } // 169.254.0.0/16
bool isLoopback(quint32 ip) { return (ip >> 24) == 127; }

bool inSubnet(quint32 ip, const TAdapter &a)
{
    const quint32 mask = MaskOfLength(a.PrefixLength);
    return (ip & mask) == (a.Address & mask);
}

QString adapterText(const TAdapter &a)
{
    return QStringLiteral("%1: address %2, mask %3")
        .arg(a.Name, IPv4Text(a.Address), IPv4Text(MaskOfLength(a.PrefixLength)));
}

// An address of the adapter's network that neither this computer nor a module found uses.
// Nothing on the network is asked: a device that is switched off could still own it.
QString freeAddress(const TAdapter &a, const QList<TXPortModule> &modules)
{
    if (a.PrefixLength > 30)
        return {};
    const quint32 mask = MaskOfLength(a.PrefixLength);
    const quint32 hostMax = ~mask - 1; // the last host before the broadcast address
    const quint32 network = a.Address & mask;
    QList<quint32> taken{a.Address};
    for (const TXPortModule &m : modules)
        taken << m.Address.toIPv4Address();
    for (quint32 host = qMin<quint32>(200, hostMax); host >= 1; --host) {
        const quint32 candidate = network | host;
        if (!taken.contains(candidate))
            return IPv4Text(candidate);
    }
    return {};
}

} // namespace

TSearchAdvice ExplainSearch(const QList<TAdapter> &adapters, const QList<TXPortModule> &modules,
                            const QString &searched)
{
    TSearchAdvice advice;
    QList<TAdapter> usable;
    bool loopbackUp = false;
    for (const TAdapter &a : adapters) {
        if (!a.Up || a.Address == 0)
            continue;
        if (a.Loopback || isLoopback(a.Address))
            loopbackUp = true;
        else
            usable << a;
    }
    // The user's own network: the first adapter with an address from a router, else any.
    const TAdapter *home = nullptr;
    for (const TAdapter &a : usable)
        if (!isLinkLocal(a.Address)) {
            home = &a;
            break;
        }
    if (!home && !usable.isEmpty())
        home = &usable.first();

    auto offerAssignment = [&](const TXPortModule &m) {
        if (!advice.AssignMac.isEmpty() || !home)
            return;
        const QString ip = freeAddress(*home, modules);
        if (ip.isEmpty())
            return;
        advice.AssignMac = MacText(m.Mac);
        advice.AssignIP = ip;
        advice.Lines << QStringLiteral("Press \"Assign IP...\" below to give the module %1 the address "
                                       "%2 of your network %3.")
                            .arg(advice.AssignMac, ip, home->Name);
    };

    for (const TXPortModule &m : modules) {
        const quint32 ip = m.Address.toIPv4Address();
        if (isLoopback(ip) && loopbackUp)
            continue;
        bool reachable = false;
        for (const TAdapter &a : usable)
            reachable = reachable || inSubnet(ip, a);
        if (reachable)
            continue;
        if (isLinkLocal(ip))
            advice.Lines << QStringLiteral(
                                "The Kestrimo-3E %1 has the address %2: it found no router (DHCP server) "
                                "to give it an address and took one of its own, which this computer "
                                "cannot reach.")
                                .arg(MacText(m.Mac), IPv4Text(ip));
        else
            advice.Lines << QStringLiteral(
                                "The Kestrimo-3E %1 answered from %2, an address outside every network "
                                "of this computer, so the program cannot talk to it.")
                                .arg(MacText(m.Mac), IPv4Text(ip));
        offerAssignment(m);
    }
    if (!modules.isEmpty() && advice.IsEmpty())
        return advice;

    if (usable.isEmpty()) {
        if (modules.isEmpty() && !(loopbackUp && isLoopback(QHostAddress(searched).toIPv4Address())))
            advice.Lines << QStringLiteral(
                "No network adapter of this computer is connected. Plug in the network cable or "
                "join the boat's WiFi network, then search again.");
        return advice;
    }
    if (modules.isEmpty()) {
        advice.Lines << QStringLiteral("No Kestrimo-3E answered. These network adapters were searched:");
        for (const TAdapter &a : usable)
            advice.Lines << QStringLiteral("  ") + adapterText(a);
        if (searched != QStringLiteral("255.255.255.255"))
            advice.Lines << QStringLiteral("The search went to %1 only (QVL_BROADCAST_ADDRESS).").arg(searched);
    }
    for (const TAdapter &a : usable)
        if (isLinkLocal(a.Address))
            advice.Lines << QStringLiteral(
                                "%1 has the address %2: this computer got no address from a router "
                                "(DHCP server). That is normal with a cable straight to the Kestrimo-3E; "
                                "otherwise check the router.")
                                .arg(a.Name, IPv4Text(a.Address));
    if (modules.isEmpty())
        advice.Lines << QStringLiteral(
            "Check that the Kestrimo-3E is powered, that its network cable is plugged in at both ends, "
            "and that no firewall blocks UDP port 30718.");
    return advice;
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
            a.PrefixLength = qMax(0, e.prefixLength());
            a.Up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
            a.Loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            list << a;
        }
    }
    return list;
}
