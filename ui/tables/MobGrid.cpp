#include "ui/tables/BaseGrid.h"

#include "core/TableSentences.h"

TMobGrid::TMobGrid(QWidget *parent) : TBaseGrid(parent)
{
    SetupColumns({17, 80, 16}, 18);
    setMinimumHeight(148);
}

TBaseGrid::TCellKind TMobGrid::ColumnKind(int col) const
{
    return col == 0 ? ckRowNumber : col == 1 ? ckText : ckTick;
}

// Nine digits; '.' shows an empty place.
QString TMobGrid::EditMask(int col) const { return col == 1 ? QStringLiteral("999999999;.") : QString(); }

QString TMobGrid::HeaderLabel(int col) const
{
    return col == 1 ? QStringLiteral("MMSI") : col == 2 ? QStringLiteral("AL") : QString();
}

int TMobGrid::Add(const QString &mmsi, const QString &mark)
{
    if (Count() >= TDeviceTables::MobCapacity)
        return -1;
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
