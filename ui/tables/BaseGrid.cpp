#include "ui/tables/BaseGrid.h"

#include <QHeaderView>
#include <QPushButton>

TBaseGrid::TBaseGrid(QWidget *parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalHeader()->setDefaultSectionSize(16);
    horizontalHeader()->setMinimumSectionSize(16);
}

void TBaseGrid::Delete()
{
    const int row = currentRow();
    if (row >= 0 && row < rowCount())
        removeRow(row);
    if (DeleteButton)
        DeleteButton->setEnabled(rowCount() > 0);
}

void TBaseGrid::Clear() { setRowCount(0); }

TRouteGrid::TRouteGrid(QWidget *parent) : TBaseGrid(parent)
{
    const QStringList headers = {QStringLiteral("Sentence"), QStringLiteral("1"),  QStringLiteral("2"),
                                 QStringLiteral("3"),        QStringLiteral("4"),  QStringLiteral("C"),
                                 QStringLiteral("D"),        QStringLiteral("N"),  QStringLiteral("SA"),
                                 QStringLiteral("Div"),      QStringLiteral("1"),  QStringLiteral("2"),
                                 QStringLiteral("ST"),       QStringLiteral("PC"), QStringLiteral("W")};
    setColumnCount(int(headers.size()));
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setDefaultSectionSize(22);
    setColumnWidth(0, 70);
}

void TRouteGrid::SetChannels(quint8 flags)
{
    if (flags == FChannels)
        return;
    FChannels = flags;
    viewport()->update();
}

void TRouteGrid::SetChannel(quint8 flag, bool on)
{
    SetChannels(on ? quint8(FChannels | flag) : quint8(FChannels & ~flag));
}

TModbusGrid::TModbusGrid(QWidget *parent) : TBaseGrid(parent)
{
    setColumnCount(1);
    setHorizontalHeaderLabels({QStringLiteral("Modbus")});
}

TMobGrid::TMobGrid(QWidget *parent) : TBaseGrid(parent)
{
    setColumnCount(1);
    setHorizontalHeaderLabels({QStringLiteral("MMSI")});
}
