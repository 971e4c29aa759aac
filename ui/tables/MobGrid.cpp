/*
 * Keeps the AIS MOB list as cell text: Add turns a number and its mark into a row, Get hands back
 * the number alone, and the edit rule together with RefuseReason holds typed numbers to nine
 * digits or none.
 */
#include "ui/tables/BaseGrid.h"

#include "core/TableSentences.h"

namespace {
constexpr int MmsiDigits = 9;
}

TMobGrid::TMobGrid(QWidget *parent) : TBaseGrid(parent)
{
    SetupColumns({17, 80, 16}, 18);
    setMinimumHeight(148);
}

TBaseGrid::TCellKind TMobGrid::ColumnKind(int col) const
{
    // TickToggles is not overridden in this class, so the base's false keeps the user from
    // toggling column 2.
    return col == 0 ? ckRowNumber : col == 1 ? ckText : ckTick;
}

// Nine digits, all of them or none (a row added and not yet filled in).
TBaseGrid::TEditRule TMobGrid::EditRule(int col) const
{
    return col == 1 ? TEditRule{QString(), MmsiDigits, false, true} : TEditRule{};
}

QString TMobGrid::RefuseReason(int col, const QString &text) const
{
    // The edit rule limits the length from above, so this catches the short ones: 8 digits are
    // refused, an empty text is taken.
    if (col == 1 && !text.isEmpty() && text.size() != MmsiDigits)
        return QStringLiteral("MMSI needs 9 digits");
    return {};
}

QString TMobGrid::HeaderLabel(int col) const
{
    return col == 1 ? QStringLiteral("MMSI") : col == 2 ? QStringLiteral("AL") : QString();
}

QString TMobGrid::HeaderToolTip(int col) const
{
    if (col == 1)
        return QStringLiteral("MMSI: the 9-digit number of the AIS MOB transmitter");
    if (col == 2)
        return QStringLiteral("Alarm: ticked when the device reports an alarm mark for this MMSI (shown only, not stored)");
    return {};
}

int TMobGrid::Add(const QString &mmsi, const QString &mark)
{
    if (Count() >= TDeviceTables::MobCapacity)
        return -1;
    // Only an exact "A" ticks the alarm cell; any other mark, an empty one included, gives "0".
    AppendRow({QString(), mmsi.left(TableFieldChars), mark == QLatin1String("A") ? QStringLiteral("1")
                                                                                  : QStringLiteral("0")},
              2);
    return 0;
}

bool TMobGrid::Get(int index, TMobRow &row) const
{
    if (index < 0 || index >= Count())
        return false;
    row = {};
    row.Mmsi = Cell(index, 1);
    return true;
}
