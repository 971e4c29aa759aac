/*
 * Estimates how much of each output's capacity the measured traffic takes under a given routing
 * table, and words the advice that follows. ComputeLoadBudget sends each measured row through
 * decide, which plays the routing table, and collects what reaches each output as contributors.
 * Their sum, split into known and unknown sources, leads to the level, the routes to cut and a
 * faster speed. BudgetPercentText and BudgetAdvice only read the finished budget. Outputs are
 * counted from 0 in the arrays here and from 1 in the budget and its texts.
 */
#include "core/LoadBudget.h"

#include "core/ConfigCodes.h"
#include "core/Nmea.h"

#include <algorithm>

namespace {

constexpr int OptBlockNoMatch = 0;
constexpr int OptIgnoreDivisor = 19;
constexpr int OutputBit[2] = {0, 1};
constexpr qint32 Bauds[] = {4800, 9600, 19200, 38400, 57600, 115200};

// Where a source enters the table: input bits 0-3, conversions 4, NMEA 2000 7. -1: nowhere.
int inputBitOf(int source)
{
    // Source 3 gives bit 2. An NMEA 2000 source carries its address as the distance from
    // TrafficN2KSource; callers subtract that themselves, as the bit is the same for all of them.
    if (source >= 1 && source <= 4)
        return source - 1;
    if (source == TrafficConvSource)
        return RouteBitConv;
    if (source >= TrafficN2KSource)
        return RouteBitN2K;
    return -1;
}

bool sourceKnown(int source) { return inputBitOf(source) >= 0; }

// Rows carry the five characters of talker and formatter (captured rows are cut to five);
// a shorter row text names only an address that is exactly that text.
bool rowNames(const TRouteRow &row, const QByteArray &address)
{
    const QByteArray text = row.Sentence.toLatin1();
    // Without this test an empty row would match an empty address in the comparison below.
    if (text.isEmpty())
        return false;
    if (text.size() < 5)
        return text == address;
    return text.left(5) == address.left(5) && address.size() >= 5;
}

// anySourceAddress: the NMEA 2000 source address is not known, so any row with "N" ticked could
// take the sentence (used for the upper bound of a sentence of unknown source).
// routes: the table to read, config.Routes or the one the device held.
TRouteDecision decide(const TBudgetConfig &config, const QList<TRouteRow> &routes, const QByteArray &address,
                      int inputBit, int sa, bool anySourceAddress)
{
    TRouteDecision d;
    if (inputBit < 0 || address.startsWith("PZRT")) // the device's own reports stay with the host
        return d;
    // The first row that names the address and accepts the input decides; later rows are not
    // looked at.
    for (int i = 0; i < routes.size(); ++i) {
        const TRouteRow &row = routes[i];
        if (!rowNames(row, address))
            continue;
        // Set before the input is tested: a row that names the sentence shuts off the default
        // route even for inputs it does not accept. With one GPGGA row ticked for In 1 alone,
        // GPGGA from In 2 goes nowhere.
        d.Named = true;
        if (!TestBit(row.InputMask, inputBit))
            continue;
        // A row with 255 takes any source address. For inputs other than NMEA 2000 sa is not read,
        // so callers pass -1 there.
        if (inputBit == RouteBitN2K && row.SourceAddress != 255 && !anySourceAddress
            && row.SourceAddress != sa)
            continue;
        d.Row = i;
        for (int o = 0; o < 2; ++o)
            d.ToOutput[size_t(o)] = TestBit(row.OutputMask, OutputBit[o]);
        d.ToHost = TestBit(row.OutputMask, config.HostOutputBit);
        // A stored divisor of 0 counts as 1, because outputChars divides by this value.
        d.Divisor = TestBit(config.Options, OptIgnoreDivisor) ? 1 : qMax(1, int(row.Divisor));
        return d;
    }
    if (d.Named || TestBit(config.Options, OptBlockNoMatch))
        return d;
    d.DefaultRoute = true;
    d.ToOutput[0] = TestBit(config.RouteOut1, inputBit);
    d.ToOutput[1] = TestBit(config.RouteOut2, inputBit);
    return d;
}

// What one output gets of a measured sentence; 0 when the routing keeps it away.
double outputChars(const TBudgetConfig &config, const QByteArray &address, int inputBit, int sa,
                   bool anySourceAddress, double measured, int output, TRouteDecision *decision)
{
    const TRouteDecision d = decide(config, config.Routes, address, inputBit, sa, anySourceAddress);
    // Handed out before the early return, so the caller gets the decision even when this output
    // receives nothing.
    if (decision)
        *decision = d;
    if (!d.ToOutput[size_t(output)])
        return 0;
    // The input's rate: what reached this program through a row that divides has been divided
    // already, by the row of the table the device held then.
    const TRouteDecision held = config.MeasuredRoutes
        ? decide(config, *config.MeasuredRoutes, address, inputBit, sa, anySourceAddress)
        : d;
    // Example: 100 characters/s seen at the host through a held row with divisor 5 mean 500 at the
    // input; a new divisor of 10 leaves 50. Without MeasuredRoutes the current table stands for
    // both, and for a row that reaches the host the two divisors cancel out.
    const double input = held.ToHost ? measured * held.Divisor : measured;
    return input / d.Divisor;
}

QString inputBoxName(int source)
{
    if (source >= 1 && source <= 4)
        return QStringLiteral("In %1").arg(source);
    if (source == TrafficConvSource)
        return QStringLiteral("NMEA Conversions");
    return QStringLiteral("NMEA 2000");
}

} // namespace

QString TBudgetContributor::Name() const
{
    const QString address = TrafficAddressText(Address);
    const QString source = TrafficSourceLongName(Source);
    return source.isEmpty() ? address : address + QLatin1Char(' ') + source;
}

QString TBudgetContributor::Route() const
{
    if (!SourceKnown)
        return QStringLiteral("source unknown");
    if (Row >= 0)
        return QStringLiteral("row %1").arg(Row + 1);
    return QStringLiteral("default route");
}

QString TBudgetContributor::HowToCut(int output) const
{
    // Row counts from 0 and is shown from 1; output is already the number the user sees.
    if (Row >= 0)
        return QStringLiteral("untick output %1 in row %2").arg(output).arg(Row + 1);
    if (DefaultRoute)
        return QStringLiteral("untick \"To Output\" %1 of %2")
            .arg(output)
            .arg(inputBoxName(Source));
    return Route();
}

TBudgetLevel TOutputBudget::Level() const
{
    if (!PercentKnown())
        return blUnknown;
    // Judged with the uncertain share included. Exactly 100 % is still high, and exactly
    // BudgetHighPercent is still normal.
    const double p = PercentUpTo();
    if (p > 100.0)
        return blOver;
    if (p > BudgetHighPercent)
        return blHigh;
    return blNormal;
}

bool TOutputBudget::UnknownDecides() const
{
    if (!SourcesUnknown())
        return false;
    // Compares the level with and without the uncertain share. The second condition covers unknown
    // sources that exceed the capacity by themselves, where ComputeLoadBudget offers no cut.
    TOutputBudget known = *this;
    known.Uncertain = 0;
    return known.Level() != Level() || (Cut.isEmpty() && Uncertain > Capacity);
}

qint32 OutputBaud(int output, qint32 code)
{
    const qint32 codes = output == 1 ? 5 : 6; // output 1 shares input 4's list, without 115200
    // Code 5 is valid for output 2 only. The 0 for a code outside the list gives a capacity of 0,
    // and it also ends the speed search in ComputeLoadBudget.
    return code >= 0 && code < codes ? Bauds[code] : 0;
}

TRouteDecision DecideRoute(const TBudgetConfig &config, const QByteArray &address, int source)
{
    return decide(config, config.Routes, address, inputBitOf(source),
                  source >= TrafficN2KSource ? source - TrafficN2KSource : -1, false);
}

std::array<TOutputBudget, 2> ComputeLoadBudget(const TBudgetConfig &config,
                                               const QList<TTrafficRow> &rows)
{
    std::array<TOutputBudget, 2> out;
    // all_of is true for an empty list, hence the separate test. A single row without a rate makes
    // the whole estimate unknown.
    const bool ratesKnown = !rows.isEmpty()
        && std::all_of(rows.begin(), rows.end(), [](const TTrafficRow &r) { return r.RateKnown; });
    std::array<QList<TBudgetContributor>, 2> contributors;
    // The Modbus option takes output 2 out of use, so no contributors are gathered for it.
    std::array<bool, 2> inUse = {true, !TestBit(config.Options, OptModbus)};
    // One NMEA 2000 entry is enough: the lookup for unknown sources ignores the source address.
    static constexpr int Candidates[] = {1, 2, 3, 4, TrafficConvSource, TrafficN2KSource};

    for (const TTrafficRow &r : rows) {
        // The whole line as it came, TAG block included: the device adds its blocks to every
        // port while its option is on, whoever switched it on.
        const double chars = r.CharsPerSecond;
        if (chars <= 0)
            continue;
        for (int o = 0; o < 2; ++o) {
            if (!inUse[size_t(o)])
                continue;
            TBudgetContributor c;
            c.Address = r.Address;
            c.Source = r.Source;
            if (sourceKnown(r.Source)) {
                TRouteDecision d;
                c.CharsPerSecond = outputChars(config, r.Address, inputBitOf(r.Source),
                                               r.Source >= TrafficN2KSource ? r.Source - TrafficN2KSource : -1,
                                               false, chars, o, &d);
                c.Row = d.Row;
                c.DefaultRoute = d.DefaultRoute;
            } else {
                // No source to look up: the most that any source could send here.
                c.SourceKnown = false;
                // The maximum, not the sum, since the sentence is counted as coming from one
                // source. If In 1 would send 100 characters/s here and In 3 only 10, then 100 is
                // counted.
                for (int s : Candidates)
                    c.CharsPerSecond = qMax(c.CharsPerSecond,
                                            outputChars(config, r.Address, inputBitOf(s), -1, true, chars, o, nullptr));
            }
            if (c.CharsPerSecond > 0)
                contributors[size_t(o)].append(c);
        }
    }

    for (int o = 0; o < 2; ++o) {
        TOutputBudget &b = out[size_t(o)];
        b.Output = o + 1;
        b.InUse = inUse[size_t(o)];
        b.Baud = OutputBaud(o + 1, o == 0 ? config.BaudOut1 : config.BaudOut2);
        // 4800 baud gives 480 characters a second, the unit of Load and Uncertain.
        b.Capacity = b.Baud / 10.0;
        b.RatesKnown = ratesKnown;
        QList<TBudgetContributor> &list = contributors[size_t(o)];
        // Largest first, as both Top and the cutting below take from the front; equal rates keep
        // the order of the measured rows.
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &c) {
            return a.CharsPerSecond > c.CharsPerSecond;
        });
        // The condition picks which of the two sums is added to.
        for (const TBudgetContributor &c : list)
            (c.SourceKnown ? b.Load : b.Uncertain) += c.CharsPerSecond;
        b.Top = list.mid(0, BudgetContributorCount);
        if (!b.PercentKnown())
            continue;
        const double upTo = b.Load + b.Uncertain;
        // Only what has a source can be cut; when the rest alone is too much, cutting is no answer.
        if (b.Uncertain <= b.Capacity) {
            // Takes the largest known routes until the rest fits. With a capacity of 480 and loads
            // of 300, 200 and 100, cutting the 300 leaves 300 and ends the loop. The target is the
            // full capacity, so an output that is merely close to it gets no cuts, only a speed.
            double left = upTo;
            for (const TBudgetContributor &c : list) {
                if (left <= b.Capacity)
                    break;
                if (!c.SourceKnown)
                    continue;
                b.Cut.append(c);
                left -= c.CharsPerSecond;
            }
        }
        if (upTo > b.Capacity * BudgetHighPercent / 100.0) {
            // Bauds ascends, so the first match is the slowest speed that keeps the load out of
            // the high range. The present speed has just failed the same test, so the match is a
            // faster one.
            for (qint32 code = 0; OutputBaud(o + 1, code) > 0; ++code) {
                if (upTo <= OutputBaud(o + 1, code) / 10.0 * BudgetHighPercent / 100.0) {
                    b.SuggestedBaudCode = code;
                    break;
                }
            }
        }
    }
    return out;
}

namespace {

QString percentOf(double percent) { return QStringLiteral("%1 %").arg(percent, 0, 'f', 0); }

// The estimate in words: "45 %", "45 % (up to 60 %)", or "up to 60 %" when nothing has a source.
QString estimateText(const TOutputBudget &budget)
{
    if (!budget.SourcesUnknown())
        return percentOf(budget.Percent());
    // Below 0.5 the known part would print as "0 %", so only the upper bound is shown.
    if (budget.Percent() < 0.5)
        return QStringLiteral("up to ") + percentOf(budget.PercentUpTo());
    return percentOf(budget.Percent()) + QStringLiteral(" (up to ") + percentOf(budget.PercentUpTo())
        + QLatin1Char(')');
}

QString tagAdvice()
{
    return QStringLiteral("Sources unknown: tick \"TAG Blocks\" (Options tab) to see them.");
}

} // namespace

QString BudgetPercentText(const TOutputBudget &budget)
{
    // The reasons for having no figure come first; estimateText is reached only with a speed and
    // measured rates.
    if (!budget.InUse)
        return QStringLiteral("not in use (Modbus)");
    if (budget.Capacity <= 0)
        return QStringLiteral("unknown (no speed)");
    if (!budget.RatesKnown)
        return QStringLiteral("unknown (no traffic measured)");
    return estimateText(budget);
}

QString BudgetAdvice(const TOutputBudget &budget, bool overflowReported, bool namesOutput, int namedCuts)
{
    const TBudgetLevel level = budget.Level();
    // The device reports an overflow that the estimate does not explain, so the text points to
    // traffic missing from the measurement instead of offering cuts. With a high or exceeded level
    // the normal advice follows, and the overflow is put in front at the end.
    if (overflowReported && (level == blNormal || level == blUnknown)) {
        if (!budget.InUse)
            return {};
        const QString output = namesOutput ? QStringLiteral("Output %1 overflowed").arg(budget.Output)
                                           : QStringLiteral("Overflowed");
        if (level == blUnknown)
            return output + QStringLiteral("; its load is not known here.");
        const QString more = QStringLiteral("it gets sentences not seen here (made by the device, or not "
                                            "routed to the host).");
        if (budget.Top.isEmpty())
            return output + QStringLiteral(", though nothing measured here goes to it: ") + more;
        QString text = output + QStringLiteral(" at an estimated %1: ").arg(estimateText(budget)) + more;
        if (budget.SourcesUnknown())
            text += QLatin1Char(' ') + tagAdvice();
        return text;
    }
    if (level != blHigh && level != blOver)
        return {};
    // Two routes with how to cut them; the rest by number, so that the advice stays short
    // enough to read beside the grid.
    QStringList cuts;
    // A negative length would make mid return the whole list, so qMax turns it into no named
    // routes.
    for (const TBudgetContributor &c : budget.Cut.mid(0, qMax(0, namedCuts)))
        cuts << QStringLiteral("%1 (%2)").arg(c.Name(), c.HowToCut(budget.Output));
    // Must be taken before the summary entry is appended, while cuts holds just the named routes.
    const qsizetype unnamed = budget.Cut.size() - cuts.size();
    if (unnamed > 0)
        cuts << (unnamed == 1 ? QStringLiteral("one more route") : QStringLiteral("%1 more routes").arg(unnamed));
    QString raise;
    if (budget.SuggestedBaudCode >= 0)
        raise = QStringLiteral("raise output %1 to %2 baud")
                    .arg(budget.Output)
                    .arg(OutputBaud(budget.Output, budget.SuggestedBaudCode));
    QString text;
    // The summary entry stands alone when no route was named, and "more" would then refer to
    // nothing.
    if (cuts.size() == 1 && unnamed > 0)
        cuts.first() = unnamed == 1 ? QStringLiteral("one route") : QStringLiteral("%1 routes").arg(unnamed);
    if (!cuts.isEmpty()) {
        // Gives "Cut A, B and C". With a single entry the joined part is empty and the entry
        // directly follows "Cut ".
        text = QStringLiteral("Cut ") + cuts.mid(0, cuts.size() - 1).join(QStringLiteral(", "));
        if (cuts.size() > 1)
            text += QStringLiteral(" and ");
        text += cuts.last();
    }
    // The speed starts the sentence with a capital when there are no cuts. Otherwise it follows
    // "or", with a comma only after several cuts: "Cut 2 routes or raise output 1 to 9600 baud".
    if (!raise.isEmpty())
        text += text.isEmpty() ? raise.left(1).toUpper() + raise.mid(1)
                               : (cuts.size() > 1 ? QStringLiteral(", or ") : QStringLiteral(" or ")) + raise;
    // Empty here means neither a cut nor a faster speed was found. When cuts exist but an
    // overloaded output has no sufficient speed, that is added to them instead.
    if (text.isEmpty())
        text = level == blHigh ? QStringLiteral("Close to capacity")
                               : QStringLiteral("No speed of output %1 carries this load").arg(budget.Output);
    else if (budget.SuggestedBaudCode < 0 && level == blOver)
        text += QStringLiteral("; no speed of output %1 carries this load").arg(budget.Output);
    text += QLatin1Char('.');
    if (budget.UnknownDecides())
        text += QLatin1Char(' ') + tagAdvice();
    if (!overflowReported)
        return text;
    // Only high and exceeded levels get here, so the reported overflow agrees with the estimate
    // and needs no explanation of its own.
    return (namesOutput ? QStringLiteral("Output %1 overflowed. ").arg(budget.Output) : QStringLiteral("Overflowed. "))
        + text;
}
