// Where tool windows open: beside the main window where the screen has room.
#include "ui/traffic/Placement.h"

#include <QTest>

// Gives PlaceBeside a main window, a screen, the tool windows already open and a size, and checks
// the corner it returns. beside_data() fills the table and beside() runs once per row, fetching
// columns by name, so names and types must agree in both. The last column holds an exact corner or
// a marker that loosens the checks.
Q_DECLARE_METATYPE(QList<QRect>)

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void beside_data();
    void beside();
};

void TestPlacement::beside_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QList<QRect>>("others");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected"); // (-1, -1): no room beside, see below

    const QRect hd(0, 0, 1920, 1080);
    const QRect main(20, 20, 866, 570);
    // 20 + 866 = 886 is the first free column; QRect::right() would give 885.
    QTest::newRow("right, top edges level") << main << hd << QList<QRect>{} << QSize(360, 300) << QPoint(886, 20);
    QTest::newRow("right, below the statistics already there")
        << main << hd << QList<QRect>{QRect(886, 20, 360, 300)} << QSize(620, 440) << QPoint(886, 320);
    // On the right 1920 - 1866 = 54 pixels remain, so the window ends at main's left edge: 1000 -
    // 620 = 380.
    QTest::newRow("left when the right is full") << QRect(1000, 20, 866, 570) << hd << QList<QRect>{}
                                                 << QSize(620, 440) << QPoint(380, 20);
    QTest::newRow("below when neither side has room") << QRect(0, 0, 1280, 500) << QRect(0, 0, 1280, 1024)
                                                       << QList<QRect>{} << QSize(620, 440) << QPoint(0, 500);
    // The right has 1280 - 886 = 394 of the 620 pixels wanted, below has 800 - 590 = 210 of 440.
    QTest::newRow("a screen taken up by the main window") << main << QRect(0, 0, 1280, 800) << QList<QRect>{}
                                                          << QSize(620, 440) << QPoint(-1, -1);
    QTest::newRow("the screen's own offset") << QRect(1940, 20, 866, 570) << QRect(1920, 0, 1920, 1080)
                                             << QList<QRect>{} << QSize(360, 300) << QPoint(2806, 20);
}

void TestPlacement::beside()
{
    QFETCH(QRect, main);
    QFETCH(QRect, screen);
    QFETCH(QList<QRect>, others);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);

    // The View Options column at the main window's right edge, beside the monitor.
    const QRect viewOptions(main.right() - 92, main.top() + 25, 90, 300);
    const QPoint at = PlaceBeside(size, main, screen, viewOptions, others);
    const QRect placed(at, size);
    // Without room, the corner is left open and main may be covered; the checks after this block
    // still apply.
    if (expected != QPoint(-1, -1)) {
        QCOMPARE(at, expected);
        QVERIFY(!placed.intersects(main));
    }
    QVERIFY(screen.contains(placed));
    QVERIFY(!placed.intersects(viewOptions));
    for (const QRect &o : others)
        QVERIFY(!placed.intersects(o));
}

QTEST_APPLESS_MAIN(TestPlacement)
#include "tst_placement.moc"
