#include "ui/tools/Database.h"

#include "ui/Named.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

TNavDBForm::TNavDBForm(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TNavDBForm"));
    setWindowTitle(QStringLiteral("Navigation Database"));
    // FormCreate: the heading and the column widths.
    DBGrid = named<QTableWidget>("DBGrid", 1, 3);
    DBGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("Value"), QStringLiteral("Source")});
    const int widths[] = {100, 100, 70};
    for (int c = 0; c < 3; ++c)
        DBGrid->setColumnWidth(c, widths[c]);
    DBGrid->verticalHeader()->hide();
    DBGrid->verticalHeader()->setDefaultSectionSize(16);
    DBGrid->verticalHeader()->setMinimumSectionSize(16);
    DBGrid->horizontalHeader()->setStretchLastSection(false);
    DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setShowGrid(true);
    DBGrid->setFixedWidth(270 + DBGrid->verticalScrollBar()->sizeHint().width() + 2 * DBGrid->frameWidth());
    DBGrid->setMinimumHeight(300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGrid);
    ClearList();
}

void TNavDBForm::ClearList()
{
    DBGrid->clearContents();
    DBGrid->setRowCount(1);
}

QString TNavDBForm::SourceText(quint32 source)
{
    switch (source & 0xFF) {
    case 1: return QStringLiteral("NMEA 2000");
    case 2: return QStringLiteral("NMEA 0183");
    case 4: return QStringLiteral("SeaTalk1");
    default: return {};
    }
}

bool TNavDBForm::AddEntry(const QString &name, const QString &sourceText, const QString &valueText)
{
    bool ok = false;
    const quint32 source = sourceText.trimmed().toUInt(&ok, 16) & 0xFF;
    if (!ok)
        return false;
    if (source == 0x80)
        return true;
    int last = DBGrid->rowCount() - 1;
    const QTableWidgetItem *first = DBGrid->item(last, 0);
    if (first && !first->text().isEmpty())
        DBGrid->setRowCount(++last + 1);
    DBGrid->setItem(last, 0, new QTableWidgetItem(name));
    DBGrid->setItem(last, 1, new QTableWidgetItem(valueText));
    DBGrid->setItem(last, 2, new QTableWidgetItem(SourceText(source)));
    return true;
}
