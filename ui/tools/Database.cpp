/*
 * Lists navigation database entries in a read-only grid of fixed size. AddEntry reads the source
 * code, drops entries marked as not listed and writes the others from the top down, with
 * SourceText naming the source. The grid keeps at least one row, which is empty after ClearList;
 * AddEntry relies on that to find its place, so a new listing starts with ClearList.
 */
#include "ui/tools/Database.h"

#include "ui/Named.h"

#include <QFontMetrics>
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
    // A small font for the 16-pixel rows; the source column as wide as its longest text needs.
    QFont small = DBGrid->font();
    small.setPixelSize(11);
    DBGrid->setFont(small);
    DBGrid->horizontalHeader()->setFont(small);
    // The 16 pixels leave room for the cell's margins, and 70 is the least width: a text of 60
    // pixels gives 76, one of 50 gives 70.
    const int sourceWidth = qMax(70, QFontMetrics(small).horizontalAdvance(QStringLiteral("NMEA 2000")) + 16);
    const int widths[] = {100, 100, sourceWidth};
    for (int c = 0; c < 3; ++c)
        DBGrid->setColumnWidth(c, widths[c]);
    DBGrid->verticalHeader()->hide();
    DBGrid->verticalHeader()->setDefaultSectionSize(16);
    DBGrid->verticalHeader()->setMinimumSectionSize(16);
    DBGrid->horizontalHeader()->setStretchLastSection(false);
    DBGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown even when it is not needed, because the fixed width below counts it in.
    DBGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setShowGrid(true);
    // The 200 is the sum of the first two entries of widths and has to change with them. With a
    // source column of 76, a bar of 17 and a frame of 1, the grid is 200 + 76 + 17 + 2 = 295
    // pixels wide.
    DBGrid->setFixedWidth(200 + sourceWidth + DBGrid->verticalScrollBar()->sizeHint().width() + 2 * DBGrid->frameWidth());
    DBGrid->setMinimumHeight(300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGrid);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ClearList();
}

void TNavDBForm::ClearList()
{
    // Empties the cells but keeps the headings. Without it the first row would keep its old entry,
    // and AddEntry would go on below it.
    DBGrid->clearContents();
    DBGrid->setRowCount(1);
}

QString TNavDBForm::SourceText(quint32 source)
{
    // Higher bits are ignored: 0x104 gives 4, "SeaTalk1". The value is compared as a whole, so 3
    // gives an empty text.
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
    // Not an error, so the caller gets true although no row was added.
    if (source == 0x80)
        return true;
    // A row is taken once its name cell holds text. The first entry after ClearList fills row 0;
    // the second finds it taken, so last becomes 1 and the grid grows to two rows.
    int last = DBGrid->rowCount() - 1;
    const QTableWidgetItem *first = DBGrid->item(last, 0);
    if (first && !first->text().isEmpty())
        DBGrid->setRowCount(++last + 1);
    // Long names and values are cut in their columns; the tip shows them whole.
    for (const auto &[column, text] : {std::pair{0, name}, std::pair{1, valueText}}) {
        // The grid takes ownership of the items and deletes those they replace.
        auto *item = new QTableWidgetItem(text);
        item->setToolTip(text);
        DBGrid->setItem(last, column, item);
    }
    DBGrid->setItem(last, 2, new QTableWidgetItem(SourceText(source)));
    return true;
}
