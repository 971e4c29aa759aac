#pragma once

#include "sim/SimState.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>

// The data the simulated inputs carry: a GPS on input 1, wind and compass on input 2, an echo
// sounder on input 3, an AIS receiver on input 4, and a GPS, compass and depth transducer on
// the NMEA 2000 network. Values drift slowly, as on a boat under way.
class SimTraffic {
public:
    SimTraffic();

    // The next sentence of the rotation as a whole line (CR LF included), with the talker-ID
    // conversion of its input and, while option bit 12 is on, its TAG block.
    // now: the time stamps; positions move by the time passed since the previous call.
    QByteArray next(const SimConfig &cfg, bool n2kPresent, const QDateTime &now);

    enum Malformed { Garbage, Overlong, StartInside, Truncated, MalformedKinds };
    // One broken piece of stream of the given kind.
    QByteArray malformed(Malformed kind);

private:
    void advance(double seconds);
    QByteArray build(int item, const SimConfig &cfg, const QDateTime &now, int &input,
                     int &n2kSource) const;
    QByteArray aisPositionReport(int vessel) const;

    QRandomGenerator Rng;
    QDateTime Last;
    double T = 0;        // seconds under way
    double Lat = 50.1400; // own ship, off Falmouth
    double Lon = -5.0300;
    double Cog = 0, Sog = 0, Heading = 0, WindAngle = 0, WindSpeed = 0, Depth = 0;
    struct Vessel {
        quint32 Mmsi;
        double Lat, Lon, Cog, Sog;
    };
    Vessel Vessels[3];
    int NextItem = 0;
    int NextVessel = 0;
};
