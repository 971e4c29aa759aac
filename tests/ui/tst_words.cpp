// Words instead of codes: what the short grid headings stand for, and lamps that read as lamps.
#include "QvlTest.h"
#include "RecordingUi.h"
#include "TestEnv.h"

#include "ui/MainForm.h"

#include "ui/Lamp.h"
#include "ui/PortList.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/XportList.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include <QHelpEvent>
#include <QToolTip>

#include <memory>

class TestWords : public QObject {
    Q_OBJECT
private slots:
    void headingTips_data();
    void headingTips();
    void everyShortHeadingExplained();
    void headerShowsTip();
    void lampTip();
    void lampLooksLikeALamp();
    void portListDescribesPorts();
    void buttonTextsFit();
    void viewOptionTips();
    void noButtonTextCut();
};

namespace {

std::unique_ptr<TBaseGrid> makeGrid(const QString &kind)
{
    if (kind == QLatin1String("route"))
        return std::make_unique<TRouteGrid>();
    if (kind == QLatin1String("modbus"))
        return std::make_unique<TModbusGrid>();
    return std::make_unique<TMobGrid>();
}

} // namespace

void TestWords::headingTips_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tipStart");
    const struct {
        const char *grid;
        int col;
        const char *label, *tip;
    } rows[] = {
        {"route", 5, "C", "Conversions"},   {"route", 6, "H", "Host"},
        {"route", 7, "N", "NMEA 2000"},     {"route", 8, "SA", "Source address"},
        {"route", 10, "Div", "Divisor"},    {"route", 13, "ST", "SeaTalk"},
        {"route", 14, "PC", "PC"},          {"route", 15, "W", "WiFi"},
        {"route", 1, "1", "Input 1"},       {"route", 11, "1", "Output 1"},
        {"modbus", 1, "Slv", "Slave"},      {"modbus", 3, "T", "Type"},
        {"modbus", 4, "D", "Data type"},    {"modbus", 5, "R", "R flag"},
        {"modbus", 6, "P", "P:"},           {"modbus", 7, "T", "Transducer type"},
        {"modbus", 9, "U", "Units"},        {"mob", 2, "AL", "Alarm"},
    };
    for (const auto &r : rows)
        QTest::addRow("%s %d %s", r.grid, r.col, r.label)
            << QString::fromLatin1(r.grid) << r.col << QString::fromLatin1(r.label) << QString::fromLatin1(r.tip);
}

void TestWords::headingTips()
{
    QFETCH(QString, grid);
    QFETCH(int, col);
    QFETCH(QString, label);
    QFETCH(QString, tipStart);
    const auto g = makeGrid(grid);
    QCOMPARE(g->HeaderLabel(col), label);
    QVERIFY2(g->HeaderToolTip(col).startsWith(tipStart), qPrintable(g->HeaderToolTip(col)));
}

// A heading of up to three letters says in its tip what it stands for, in every grid.
void TestWords::everyShortHeadingExplained()
{
    for (const char *kind : {"route", "modbus", "mob"}) {
        const auto g = makeGrid(QString::fromLatin1(kind));
        for (int c = 1; c < g->columnCount(); ++c) {
            const QString label = g->HeaderLabel(c);
            if (label.size() <= 3)
                QVERIFY2(g->HeaderToolTip(c).size() > label.size() + 5, qPrintable(QStringLiteral("%1 column %2 %3").arg(kind).arg(c).arg(label)));
        }
    }
    // Input 1 in SeaTalk mode: the heading and its tip change together.
    TRouteGrid route;
    route.SetChannels(TRouteGrid::chSeaTalk);
    QCOMPARE(route.HeaderLabel(1), QString("ST"));
    QVERIFY(route.HeaderToolTip(1).startsWith("SeaTalk"));
}

// Hovering the header shows the tip of the column under the mouse.
void TestWords::headerShowsTip()
{
    TRouteGrid grid;
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.horizontalHeader();
    const int col = 8;
    const QPoint pos(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() * 3 / 4);
    QHelpEvent help(QEvent::ToolTip, pos, header->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(header->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), grid.HeaderToolTip(col));
    QToolTip::hideText();
}

void TestWords::lampTip()
{
    TLamp lamp;
    QVERIFY(lamp.ToolTipText().isEmpty());
    lamp.SetMeaning(QStringLiteral("Lit when output 1 overflowed"));
    QCOMPARE(lamp.ToolTipText(), QString("Lit when output 1 overflowed"));
    lamp.SetOn(true);
    lamp.setToolTip(QStringLiteral("Lower the load on <output 1>"));
    // Advice set by others comes after the meaning; it does not replace it.
    QCOMPARE(lamp.ToolTipText(), QString("Lit when output 1 overflowed\n\nLower the load on <output 1>"));
    // Shown as paragraphs that wrap, the advice's own text escaped.
    QCOMPARE(lamp.ToolTipHtml(), QString("<p>Lit when output 1 overflowed</p><p>Lower the load on &lt;output 1&gt;</p>"));
    lamp.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lamp));
    QHelpEvent help(QEvent::ToolTip, QPoint(6, 6), lamp.mapToGlobal(QPoint(6, 6)));
    QApplication::sendEvent(&lamp, &help);
    QTRY_COMPARE(QToolTip::text(), lamp.ToolTipHtml());
    QToolTip::hideText();
}

// Round: the corners show what is behind the lamp, the middle is the lens; lit is bright red, unlit
// is dark, and neither is the flat face of a check box.
void TestWords::lampLooksLikeALamp()
{
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette pal = back.palette();
    pal.setColor(QPalette::Window, Qt::white);
    back.setPalette(pal);
    auto *lamp = new TLamp(&back);
    back.resize(lamp->size());
    auto lens = [&] { return back.grab().toImage(); };

    QImage off = lens();
    QCOMPARE(off.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(off.pixelColor(off.width() - 1, off.height() - 1), QColor(Qt::white));
    const QColor offMid = off.pixelColor(off.width() / 2 + 1, off.height() / 2 + 1);
    QVERIFY2(offMid.lightness() < 120, qPrintable(offMid.name()));

    lamp->SetOn(true);
    QImage on = lens();
    QCOMPARE(on.pixelColor(0, 0), QColor(Qt::white));
    const QColor onMid = on.pixelColor(on.width() / 2 + 1, on.height() / 2 + 1);
    QVERIFY2(onMid.red() > 200 && onMid.green() < 90 && onMid.blue() < 90, qPrintable(onMid.name()));
}

// The item text stays the port name (what is opened and saved); the description rides beside it.
void TestWords::portListDescribesPorts()
{
    QComboBox list;
    list.addItem(QStringLiteral("TCP"));
    const QHash<QString, TSerialPortFacts> facts{
        {"/dev/ttyUSB0", {"FT232R USB UART", "FTDI", "A1", {"usb-FTDI_FT232R_USB_UART_A1-if00-port0"}}},
        {"/dev/ttyUSB1", {"FT232R USB UART", "FTDI", "B2", {}}},
    };
    AddSerialPorts(&list, {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/pts/7"}, facts);
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.findText("/dev/ttyUSB1"), 2);
    QCOMPARE(list.itemData(1, PortDescriptionRole).toString(),
             QString("FT232R USB UART, FTDI, serial A1 (usb-FTDI_FT232R_USB_UART_A1-if00-port0)"));
    QCOMPARE(list.itemData(2, PortDescriptionRole).toString(), QString("FT232R USB UART, FTDI, serial B2"));
    QVERIFY(list.itemData(3, PortDescriptionRole).toString().isEmpty());
    list.setCurrentIndex(2);
    QCOMPARE(list.currentText(), QString("/dev/ttyUSB1"));
    QCOMPARE(list.toolTip(), QString("FT232R USB UART, FTDI, serial B2"));
    list.setCurrentIndex(3);
    QVERIFY(list.toolTip().isEmpty());
    // The drop-down draws the description beside the name, so it needs more room than the name.
    QStyleOptionViewItem opt;
    opt.initFrom(list.view());
    const QModelIndex described = list.model()->index(1, 0), bare = list.model()->index(3, 0);
    QVERIFY(list.view()->itemDelegate()->sizeHint(opt, described).width() >
            list.view()->itemDelegate()->sizeHint(opt, bare).width() + list.fontMetrics().horizontalAdvance("FT232R USB UART"));
    QVERIFY(list.view()->minimumWidth() > list.fontMetrics().horizontalAdvance("FT232R USB UART, FTDI, serial A1"));
}

// A button's text is never cut: it is at least as wide as its text needs.
void TestWords::buttonTextsFit()
{
    TXPortListDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const auto buttons = dlg.findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QPushButton *b : buttons)
        if (b->isVisible())
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    QCOMPARE(dlg.btnChangeIP->text(), QString("Change IP Address"));
}

// The view options say what they need from the device, and the lamps what they show.
void TestWords::viewOptionTips()
{
    TIsolatedSettings settings;
    TRecordingUi ui;
    TMainForm form(&ui);
    const QString tag = form.Monitor->chbTAGShow->toolTip();
    for (const char *word : {"TAG Blocks", "Options tab", "view filter", "Source"})
        QVERIFY2(tag.contains(QLatin1String(word)), qPrintable(tag));
    QVERIFY(form.Monitor->ldOverflow1->Meaning().contains("output 1"));
    QVERIFY(form.Monitor->ldOverflow2->Meaning().contains("output 2"));
}

// Across the main window and every tool window: each shown button is as wide as its text needs.
void TestWords::noButtonTextCut()
{
    TIsolatedSettings settings;
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QList<QWidget *> windows{&form};
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &form && qobject_cast<QDialog *>(w))
            windows << w;
    QStringList cut;
    for (QWidget *window : windows) {
        window->show();
        QApplication::processEvents();
        for (QPushButton *b : window->findChildren<QPushButton *>()) {
            // The text, the icon beside it and a few pixels of the button's frame on each side.
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            const int needs = b->fontMetrics().horizontalAdvance(text) + (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 8;
            if (b->isVisibleTo(window) && !text.isEmpty() && b->width() < needs)
                cut << QStringLiteral("%1/%2 \"%3\" %4 < %5")
                           .arg(window->objectName(), b->objectName(), text)
                           .arg(b->width())
                           .arg(needs);
        }
        if (window != &form)
            window->hide();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

QVL_TEST_MAIN(TestWords)
#include "tst_words.moc"
