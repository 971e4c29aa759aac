/*
 * Turns the outcome of a module search into sentences for the user and at most one proposed
 * address assignment. ExplainSearch keeps the adapters that are up and have an address, then
 * passes over each module one of them can reach; the others get a line, and the first for which a
 * free address is found fills AssignMac and AssignIP. If modules were found and nothing was said
 * about them, it returns empty advice at once. Otherwise remarks on the adapters and on where the
 * search went follow, in the order they should be read.
 */
#include "core/SearchAdvice.h"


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
QString freeAddress(const TAdapter &a, const QList<TAdapter> &adapters, const QList<TXPortModule> &modules)
{
    // A /31 or /32 leaves no host to hand out. For /32, ~mask is 0 and the subtraction for hostMax
    // would wrap round to a huge number.
    if (a.PrefixLength > 30)
        return {};
    const quint32 mask = MaskOfLength(a.PrefixLength);
    // For a /24, ~mask is 255 and hostMax 254; for a /30 they are 3 and 2.
    const quint32 hostMax = ~mask - 1; // the last host before the broadcast address
    const quint32 network = a.Address & mask;
    QList<quint32> taken;
    // Adapters that are down count too, since the caller passes the whole list: their addresses
    // are still this computer's.
    for (const TAdapter &other : adapters)
        taken << other.Address;
    for (const TXPortModule &m : modules)
        taken << m.Address.toIPv4Address();
    // Counts down from host 200, or from the last host of a smaller network: a /24 tries .200,
    // .199 and so on to .1, a /28 starts at 14. Host 0, the network address itself, is never
    // offered, and in larger networks nothing above 200 is tried.
    for (quint32 host = qMin<quint32>(200, hostMax); host >= 1; --host) {
        const quint32 candidate = network | host;
        if (!taken.contains(candidate))
            return IPv4Text(candidate);
    }
    return {};
}

} // namespace

TSearchAdvice ExplainSearch(const TSearchScope &scope, const QList<TXPortModule> &modules)
{
    TSearchAdvice advice;
    QList<TAdapter> usable;
    bool loopbackUp = false;
    for (const TAdapter &a : scope.Adapters) {
        if (!a.Up || a.Address == 0)
            continue;
        // Loopback is kept out of usable, so it is never proposed as the way to a module; it only
        // makes modules on 127.x.x.x count as reachable.
        if (a.Loopback)
            loopbackUp = true;
        else
            usable << a;
    }
    // Without a known way in: the first adapter with an address from a router, else any.
    const TAdapter *home = nullptr;
    for (const TAdapter &a : usable)
        if (!isLinkLocal(a.Address)) {
            home = &a;
            break;
        }
    // home points into usable, so that list must not change from here on.
    if (!home && !usable.isEmpty())
        home = &usable.first();

    auto offerAssignment = [&](const TXPortModule &m) {
        // There is room for one assignment only, so the first module that gets one keeps it and
        // later calls do nothing.
        if (!advice.AssignMac.isEmpty())
            return;
        // The adapter its answer came in on shares the module's cable or WiFi; another
        // adapter's network could be somewhere else altogether.
        const TAdapter *way = home;
        if (m.Via != 0) {
            // A known Via replaces the guess completely: if no usable adapter has that address,
            // way stays null and no address is offered.
            way = nullptr;
            for (const TAdapter &a : usable)
                if (a.Address == m.Via)
                    way = &a;
        }
        if (!way)
            return;
        const QString ip = freeAddress(*way, scope.Adapters, modules);
        // Without a free address both Assign fields stay empty; the line about the unreachable
        // module has already been added.
        if (ip.isEmpty())
            return;
        advice.AssignMac = MacText(m.Mac);
        advice.AssignIP = ip;
        advice.Lines << QStringLiteral("Press \"Assign IP...\" below to give the module %1 the address "
                                       "%2 of your network %3%4. No device found uses that address; "
                                       "keep it outside the range that your router (DHCP server) "
                                       "hands out.")
                            .arg(advice.AssignMac, ip, way->Name,
                                 m.Via != 0 ? QStringLiteral(", on which it answered") : QString());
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
        // A module with such an address gets here only if no usable adapter shares its network;
        // with a link-local adapter of prefix 16 it would have passed as reachable.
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
    // Every module found can be reached. If some cannot, the remarks on the adapters below are
    // still added to their lines.
    if (!modules.isEmpty() && advice.IsEmpty())
        return advice;

    const bool onlyLoopback = !scope.Only.isEmpty() && isLoopback(QHostAddress(scope.Only).toIPv4Address());
    if (usable.isEmpty()) {
        // A search sent only to a loopback address needs no cable or WiFi, so missing adapters are
        // no explanation while loopback is up.
        if (modules.isEmpty() && !(loopbackUp && onlyLoopback))
            advice.Lines << QStringLiteral(
                "No network adapter of this computer is connected. Plug in the network cable or "
                "join the boat's WiFi network, then search again.");
        return advice;
    }
    // Nothing answered, so the user learns where the search went: to one given address, nowhere,
    // or to the adapters listed.
    if (modules.isEmpty()) {
        if (!scope.Only.isEmpty()) {
            advice.Lines << QStringLiteral("No Kestrimo-3E answered. The search went to %1 only "
                                           "(QVL_BROADCAST_ADDRESS). This computer's network adapters:")
                                .arg(scope.Only);
            for (const TAdapter &a : usable)
                advice.Lines << QStringLiteral("  ") + adapterText(a);
        } else if (scope.Searched.isEmpty()) {
            advice.Lines << QStringLiteral("No Kestrimo-3E answered: the search could not go out on any "
                                           "network adapter of this computer.");
        } else {
            advice.Lines << QStringLiteral("No Kestrimo-3E answered. These network adapters were searched:");
            for (const TAdapter &a : scope.Searched)
                advice.Lines << QStringLiteral("  ") + adapterText(a);
        }
    }
    // Also reached when modules were found but not all are reachable, as a missing router may
    // explain that too.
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
            "and that the firewall is set to allow incoming UDP from port 30718 for this program.");
    return advice;
}
