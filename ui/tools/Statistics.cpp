/*
 * Builds a fixed-size window of vertical load bars, each with a figure above it. Values reach the
 * bars from outside through QProgressBar::setValue; the change signal then has FigureText turn the
 * bar's position into its label's text, so the figures need no separate update. Showing the window
 * puts the bars back to zero. A close by the user goes through reject(), whose Closed signal lets
 * the main window untick its menu item and stop the reports.
 */
#include "ui/tools/Statistics.h"

#include "ui/Named.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// In pixels. The scales take their height and the spacing of their marks from it too, so bars and
// marks stay level when it changes.
constexpr int BarHeight = 200;

QProgressBar *verticalBar(const char *name, int maximum)
{
    auto *bar = named<QProgressBar>(name);
    bar->setOrientation(Qt::Vertical);
    bar->setRange(0, maximum);
    // Set as well as the range, because FigureText reads the value before the first report
    // arrives.
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedSize(22, BarHeight);
    return bar;
}

// Scale marks "0 -" to "top -" beside a bar, the top mark level with the bar's top.
QWidget *scale(const char *name, int top, int step, Qt::Alignment side)
{
    auto *w = named<QWidget>(name);
    w->setFixedSize(44, BarHeight + 12);
    // Top must be at least step, since the loop below divides by marks. For 45 in steps of 5 it is
    // 9, which gives ten labels, 45 down to 0.
    const int marks = top / step;
    auto mark = [&](int value, int y) {
        auto *l = new QLabel(QStringLiteral("%1 -").arg(value), w);
        l->setObjectName(w->objectName() + QStringLiteral("Mark") + QString::number(value));
        QFont f = l->font();
        f.setPixelSize(10);
        l->setFont(f);
        l->setAlignment(side | Qt::AlignVCenter);
        l->setGeometry(0, y, 44, 12);
    };
    // A label is 12 high, so its middle lies 6 below y, matching the 6 pixel margin that barCell
    // puts above a bar. With 9 marks the second label, 40, gets y = 200 / 9 = 22 and has its
    // middle at 28, which is 22 below the bar's top.
    for (int i = 0; i <= marks; ++i)
        mark(top - i * step, 6 + i * BarHeight / marks - 6);
    return w;
}

QLabel *caption(const char *name, const QString &text)
{
    auto *l = named<QLabel>(name, text);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

} // namespace

TStats::TStats(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TStats"));
    setWindowTitle(QStringLiteral("Statistics"));

    DBUse = verticalBar("DBUse", 100);
    CanRX = verticalBar("CanRX", 64);
    CanTX = verticalBar("CanTX", 64);
    ProcTime = verticalBar("ProcTime", 20736);
    DBUse->setToolTip(QStringLiteral("Navigation database: how much of the device's store of navigation "
                                     "values is in use"));
    CanRX->setToolTip(QStringLiteral("NMEA 2000 receive load"));
    CanTX->setToolTip(QStringLiteral("NMEA 2000 transmit load"));
    ProcTime->setToolTip(QStringLiteral("The device's processing time"));

    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(4);
    auto barCell = [](QProgressBar *bar) {
        auto *w = new QWidget;
        w->setObjectName(bar->objectName() + QStringLiteral("Cell"));
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 6, 0, 6);
        l->addWidget(bar, 0, Qt::AlignHCenter);
        return w;
    };
    // Row 0 the units and each bar's figure, row 1 scales and bars, rows 2 and 3 the captions.
    auto unit = [](const char *name, const QString &text) {
        auto *l = named<QLabel>(name, text);
        l->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        return l;
    };
    auto figure = [this, grid](QProgressBar *bar, int column) {
        auto *l = named<QLabel>((QStringLiteral("lbl") + bar->objectName() + QStringLiteral("Value")).toLatin1().constData());
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        l->setToolTip(bar->toolTip());
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
        // valueChanged is emitted only when the value differs from before, so the label gets its
        // first text from a direct call.
        auto show = [l, bar] { l->setText(FigureText(bar)); };
        connect(bar, &QProgressBar::valueChanged, l, show);
        show();
        grid->addWidget(l, 0, column, Qt::AlignHCenter | Qt::AlignBottom);
    };
    grid->addWidget(unit("lblUnitDB", QStringLiteral("%")), 0, 0);
    grid->addWidget(scale("ScaleDB", 100, 10, Qt::AlignRight), 1, 0);
    grid->addWidget(barCell(DBUse), 1, 1);
    figure(DBUse, 1);
    auto *db = caption("lblDB", QStringLiteral("Navigation\ndatabase"));
    db->setToolTip(DBUse->toolTip());
    grid->addWidget(db, 2, 0, 2, 2, Qt::AlignRight | Qt::AlignTop);
    grid->setColumnMinimumWidth(2, 12);
    grid->addWidget(unit("lblUnitCan", QStringLiteral("%")), 0, 3);
    grid->addWidget(scale("ScaleCan", 100, 10, Qt::AlignRight), 1, 3);
    grid->addWidget(barCell(CanRX), 1, 4);
    figure(CanRX, 4);
    grid->addWidget(caption("lblRX", QStringLiteral("RX")), 2, 4);
    grid->addWidget(barCell(CanTX), 1, 5);
    figure(CanTX, 5);
    grid->addWidget(caption("lblTX", QStringLiteral("TX")), 2, 5);
    grid->addWidget(caption("lblN2K", QStringLiteral("NMEA 2000")), 3, 4, 1, 2);
    grid->setColumnMinimumWidth(6, 12);
    grid->addWidget(barCell(ProcTime), 1, 7);
    figure(ProcTime, 7);
    grid->addWidget(scale("ScaleProcTime", 45, 5, Qt::AlignLeft), 1, 8);
    grid->addWidget(caption("lblProcTime", QStringLiteral("Process\nTime (ms)")), 2, 7, 2, 2, Qt::AlignLeft | Qt::AlignTop);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QString TStats::FigureText(const QProgressBar *bar)
{
    // In the unit of the bar's scale: the whole range is 100 %, or 45 ms for the processing time.
    const double share = double(bar->value() - bar->minimum()) / qMax(1, bar->maximum() - bar->minimum());
    if (bar->objectName() == QLatin1String("ProcTime"))
        return QStringLiteral("%1 ms").arg(share * 45.0, 0, 'f', 1);
    return QStringLiteral("%1 %").arg(share * 100.0, 0, 'f', 0);
}

void TStats::reject()
{
    // Esc, and through the dialog's own close handling the close button and Alt+F4.
    QDialog::reject();
    // Sent once the window is hidden. The menu command calls hide(), which does not come through
    // here, so the handler's own hide() cannot set off a second Closed.
    emit Closed();
}

void TStats::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Without this, the figures of the previous showing would stand until the next report.
void TStats::FormShow()
{
    for (QProgressBar *bar : {DBUse, CanRX, CanTX, ProcTime})
        bar->setValue(0);
}
