// The receive path at its edges: line ends, the table's bound and what the monitor paints.
#include "FormFixture.h"
#include "QvlTest.h"
#include "TestEnv.h"

#include "core/Comms.h"
#include "ui/MonitorView.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QStringList monitorLines(TMainForm &form)
{
    const QString text = form.RXData->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// What the window shows of the monitor equals a fresh paint of it: the rows moved as pixels
// and the rows painted anew fit together.
bool screenMatchesFreshPaint(TMainForm &form)
{
    QWidget *viewport = form.RXData->viewport();
    const QPoint at = viewport->mapTo(&form, QPoint(0, 0));
    const QImage shown = form.screen()
                             ->grabWindow(form.winId(), at.x(), at.y(), viewport->width(),
                                          viewport->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == fresh;
}

} // namespace

class TestReceive : public QObject {
    Q_OBJECT
private slots:
    void lineEnds_data();
    void lineEnds();
    void tableModeBounded();
    void paintsOnlyWhatChanged();

private:
    TIsolatedSettings settings;
};

void TestReceive::lineEnds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown"); // empty: nothing shown or logged
    QTest::newRow("CR LF") << QByteArray("$GPRMC,1\r\n") << QStringLiteral("$GPRMC,1");
    QTest::newRow("LF") << QByteArray("$GPRMC,1\n") << QStringLiteral("$GPRMC,1");
    QTest::newRow("TAG, LF") << QByteArray("\\s:KM3-1*00\\$GPGGA,2\n") << QStringLiteral("$GPGGA,2");
    QTest::newRow("TAG only, LF") << QByteArray("\\s:KM3-1*00\\\n") << QString();
    QTest::newRow("short, LF") << QByteArray("$A\n") << QStringLiteral("$A");
    QTest::newRow("start only, CR LF") << QByteArray("$\r\n") << QStringLiteral("$");
}

// The line end is cut whatever it is, in the monitor and in the log alike.
void TestReceive::lineEnds()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    TRecordingUi ui;
    TMainForm form(&ui);
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    ui.FileNames.enqueue(log);
    form.miStartLogClick(false);
    form.ShowInMonitor(line);
    form.miStopLogClick();
    QCOMPARE(monitorLines(form), shown.isEmpty() ? QStringList() : QStringList{shown});
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), shown.isEmpty() ? QByteArray() : shown.toLatin1() + "\r\n");
}

// Lines without a readable address do not pile up in table mode; the sentences stay.
void TestReceive::tableModeBounded()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.chbNoScroll->setChecked(true);
    form.ShowInMonitor("$GPRMC,1\r\n");
    form.ShowInMonitor("$GPGGA,1\r\n");
    for (int i = 0; i < 1000; ++i) {
        form.ShowInMonitor("$AB\r\n");        // too short to hold an address
        form.ShowInMonitor("$GPXTE,1,2\n");   // a bare LF: one line of its own address
    }
    form.ShowInMonitor("$GPRMC,2\r\n");
    const QStringList lines = monitorLines(form);
    QVERIFY2(lines.size() <= 101, qPrintable(QString::number(lines.size())));
    QCOMPARE(lines.mid(0, 2), (QStringList{"$GPRMC,2", "$GPGGA,1"}));
    QCOMPARE(lines.count(QStringLiteral("$GPXTE,1,2")), 1);
}

// One more line in scrolling mode moves the rows as pixels and paints only the new one; a table
// line that comes again unchanged paints nothing.
void TestReceive::paintsOnlyWhatChanged()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto settle = [&] {
        form.RXData->Sync();
        QTest::qWait(30);
    };
    for (int i = 0; i < 150; ++i)
        form.ShowInMonitor("$GPTXT," + QByteArray::number(i) + "\r\n");
    settle();
    quint64 before = form.RXData->PaintedRows();
    QVERIFY(before > 10);
    form.ShowInMonitor("$GPTXT,150\r\n");
    settle();
    const quint64 scrolled = form.RXData->PaintedRows() - before;
    QVERIFY2(scrolled >= 1 && scrolled <= 2, qPrintable(QString::number(scrolled)));
    QVERIFY(screenMatchesFreshPaint(form));
    for (int n : {3, 7, 40}) {
        for (int i = 0; i < n; ++i)
            form.ShowInMonitor("$GPGGA,1,2,3," + QByteArray::number(i) + "\r\n");
        settle();
        QVERIFY(screenMatchesFreshPaint(form));
    }

    form.chbNoScroll->click();
    form.ShowInMonitor("$GPRMC,1\r\n");
    form.ShowInMonitor("$GPGGA,1\r\n");
    settle();
    before = form.RXData->PaintedRows();
    form.ShowInMonitor("$GPGGA,1\r\n");
    settle();
    QCOMPARE(form.RXData->PaintedRows(), before);
    form.ShowInMonitor("$GPGGA,2\r\n");
    settle();
    QCOMPARE(form.RXData->PaintedRows(), before + 1);
    QVERIFY(screenMatchesFreshPaint(form));
}

QVL_TEST_MAIN(TestReceive)
#include "tst_receive.moc"
