// The program on the user's desktop: the window's icon, and what the window says when the
// system stands in the way of a serial port.
#include "support/QvlTest.h"
#include "support/RecordingUi.h"
#include "support/TestEnv.h"

#include "ui/MainForm.h"

#include <QComboBox>
#include <QIcon>

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void iconAtEverySize();
    void portThatWillNotOpen();

private:
    TIsolatedSettings settings;
};

void TestDesktop::iconAtEverySize()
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

void TestDesktop::portThatWillNotOpen()
{
    const QString path = QStringLiteral("/dev/qvl-no-such-port");
    qputenv("QVL_SERIAL_PORTS", path.toLocal8Bit());
    TRecordingUi ui;
    TMainForm form(&ui);
    qunsetenv("QVL_SERIAL_PORTS");
    form.Connection->cbPort->setCurrentIndex(form.Connection->cbPort->findText(path));
    QVERIFY(form.Connection->cbPort->currentIndex() >= 3);
    form.Connection->btnConnectClick();
    QVERIFY(!form.Connection->ChannelOpen());
    QCOMPARE(ui.Texts().size(), 1);
    // The message itself first, then the device and the reason on a line of their own.
    QVERIFY2(ui.Texts()[0].startsWith(QStringLiteral("Unable to open communication channel\r\r") + path
                                      + QStringLiteral(" is not there.")),
             qPrintable(ui.Texts()[0]));
}

QVL_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
