// The window's icon: the program's own images, at every size the desktop gets.
#include "support/QvlTest.h"

#include <QIcon>

class TestAppIcon : public QObject {
    Q_OBJECT
private slots:
    void everySize();
};

void TestAppIcon::everySize()
{
    const QIcon icon = QApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(icon.pixmap(size, size).size(), QSize(size, size));
    }
    // Wayland finds the menu entry (and its icon) by this name.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("com.trevandel.qvlconfig3"));
}

QVL_TEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
