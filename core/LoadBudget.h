#pragma once

#include "core/DeviceTables.h"
#include "core/TrafficStats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

// What the routing decides for one sentence from one source, as far as the two serial outputs
// and this program's port are concerned.
struct TRouteDecision {
    bool Named = false;      // a row names the sentence
    int Row = -1;            // the row that takes it (0-based), -1 for none or the default route
    bool DefaultRoute = false;
    std::array<bool, 2> ToOutput = {false, false};
    bool ToHost = false;     // the row also sends it to this program's port
    int Divisor = 1;         // the row's divisor; 1 when it has none, or divisors are ignored
};

// The part of the configuration that decides where sentences go.
struct TBudgetConfig {
    QList<TRouteRow> Routes;
    quint32 Options = 0;     // bit 0 "Block" on no match, 12 TAG blocks, 14 Modbus, 19 ignore divisor
    quint32 RouteOut1 = 0;   // default route masks: bits 0-3 inputs, 4 conversions, 7 NMEA 2000
    quint32 RouteOut2 = 0;
    qint32 BaudOut1 = 0;     // speed code of the port shared by input 4 and output 1
    qint32 BaudOut2 = 0;
    // The output bit of the port this program listens on ("PC" 5, or "W" 4 on WiFi models):
    // a row that also feeds it has already divided what we measure.
    int HostOutputBit = 5;
    // The table the device held while the rates were measured, when Routes is another one (the
    // grid's unstored edits): what reached this program went through the rows of this one.
    std::optional<QList<TRouteRow>> MeasuredRoutes;
};

struct TBudgetContributor {
    QByteArray Address;
    int Source = TrafficNoTag;
    int Row = -1;            // -1: the default route, or several possible for an unknown source
    bool DefaultRoute = false;
    bool SourceKnown = true;
    double CharsPerSecond = 0;
    QString Name() const;    // "GPRMC In 1"
    QString Route() const;   // "row 3", "default route" or "source unknown"
    // What to change to keep it from an output: "untick output 2 in row 3", or the "To Output"
    // box of its input (NMEA Inputs/Outputs tab) for the default route.
    QString HowToCut(int output) const;
};

enum TBudgetLevel { blUnknown, blNormal, blHigh, blOver };

struct TOutputBudget {
    int Output = 1;
    bool InUse = true;       // false: output 2 is given to Modbus
    qint32 Baud = 0;         // 0 when the speed code is none we know
    double Capacity = 0;     // characters per second, baud / 10
    bool RatesKnown = false;
    double Load = 0;         // ch/s of sentences from a known source
    double Uncertain = 0;    // at most this much more from sentences whose source is unknown
    QList<TBudgetContributor> Top; // the five largest, largest first
    // The known contributors (largest first) whose removal brings even the "up to" load within
    // capacity; none when that takes more than cutting them all.
    QList<TBudgetContributor> Cut;
    int SuggestedBaudCode = -1; // the lowest speed code that carries the "up to" load, -1 none

    bool PercentKnown() const { return InUse && RatesKnown && Capacity > 0; }
    double Percent() const { return PercentKnown() ? 100.0 * Load / Capacity : 0.0; }
    double PercentUpTo() const { return PercentKnown() ? 100.0 * (Load + Uncertain) / Capacity : 0.0; }
    // Sentences of unknown source count as "up to": they may be all that overflows the output.
    bool SourcesUnknown() const { return Uncertain > 0 && PercentUpTo() - Percent() >= 0.5; }
    // The sentences of unknown source make the difference between the known load's level and
    // the "up to" one.
    bool UnknownDecides() const;
    // By the "up to" figure, which is the load as far as anything here can tell.
    TBudgetLevel Level() const;
};

inline constexpr int BudgetContributorCount = 5;
inline constexpr double BudgetHighPercent = 80.0;
// The advice names this many routes to cut, with how; further ones only by number.
inline constexpr int BudgetCutsNamed = 2;

// Bits per second of an output's speed code; 0 for a code the output does not have.
qint32 OutputBaud(int output, qint32 code);

// The routing table's decision for a sentence; source as TTrafficStats keeps it. A sentence whose
// source is unknown gives a decision with nothing sent (see RouteUpperBound).
TRouteDecision DecideRoute(const TBudgetConfig &config, const QByteArray &address, int source);

// Both outputs' load from the measured rows.
std::array<TOutputBudget, 2> ComputeLoadBudget(const TBudgetConfig &config,
                                               const QList<TTrafficRow> &rows);

// One line for the window: "45 %", "45 % (up to 60 %)", "up to 60 %" when no source is known,
// "unknown", "not in use (Modbus)".
QString BudgetPercentText(const TOutputBudget &budget);
// What to do when the output overflows or is close to: routes to cut, a speed to choose.
// overflowReported: the device said the output overflowed, whatever the estimate; namesOutput
// false begins "Overflowed", for a place that names the output already.
// namedCuts: how many routes to cut are named with how; further ones are counted.
QString BudgetAdvice(const TOutputBudget &budget, bool overflowReported = false, bool namesOutput = true,
                     int namedCuts = BudgetCutsNamed);
