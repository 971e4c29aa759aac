// What the network tools say against a network that does not play along: the module keeps its
// address while another device answers at the one it was given.
#include "QvlTest.h"
#include "WhileModal.h"
#include "XPortRig.h"

#include "core/Pause.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/NetworkTools.h"

#include "ui/PortList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>
#include <QTcpServer>

class TestWordsReview : public QObject {
    Q_OBJECT
private slots:
    void init() { SetPauseScale(0.05); }
    void cleanup() { SetPauseScale(1.0); }
    void assignedAddressHeldByAnother_data();
    void assignedAddressHeldByAnother();
    void longPortDescriptionStaysOnScreen();
};

void TestWordsReview::assignedAddressHeldByAnother_data()
{
    QTest::addColumn<bool>("keepAddress");
    QTest::addColumn<QString>("said");
    QTest::newRow("module kept its address")
        << true
        << "The network module 00-20-4A-C9-19-08 did not take the IP address 127.0.0.61: it still answers at "
           "127.0.0.1.\rAnother device answers at 127.0.0.61.";
    // The module moved: it answers there itself.
    QTest::newRow("module moved") << false << "The network module 00-20-4A-C9-19-08 now has the IP address 127.0.0.61.";
}

void TestWordsReview::assignedAddressHeldByAnother()
{
    QFETCH(bool, keepAddress);
    QFETCH(QString, said);
    TXPortRig rig;
    rig.module.Run([&](SimXPort &s) { s.faults().KeepAddress = keepAddress; });
    // Another device's configuration port at the address to be given, where the module can go
    // only when it has not moved.
    QTcpServer other;
    if (keepAddress)
        QVERIFY2(other.listen(QHostAddress(QStringLiteral("127.0.0.61")), TXPort::DefaultOptions().Port),
                 qPrintable(other.errorString()));
    TAssignIPDlg *dlg = rig.form.Tools->AssignIPDlg;
    whileModal([&] { rig.form.Tools->miAssignIPClick(); },
               [&] {
                   dlg->edtMAC->setText("00-20-4A-C9-19-08");
                   dlg->edtIP->setText("127.0.0.61");
                   dlg->btnOK->click();
               });
    QCOMPARE(rig.ui.Texts(), QStringList{said});
}

// A USB adapter may call itself anything, at any length: the drop-down stays on the screen.
void TestWordsReview::longPortDescriptionStaysOnScreen()
{
    QHash<QString, TSerialPortFacts> facts;
    facts[u"/dev/ttyUSB0"_qs].Description = QString(400, QLatin1Char('W'));
    facts[u"/dev/ttyUSB0"_qs].Manufacturer = QString(200, QLatin1Char('M'));
    facts[u"/dev/ttyUSB0"_qs].ById = {u"usb-"_qs + QString(200, QLatin1Char('x')) + u"-if00-port0"_qs};
    QWidget window;
    auto *list = new QComboBox(&window);
    AddSerialPorts(list, {u"/dev/ttyUSB0"_qs, u"/dev/my port 1"_qs}, facts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    list->showPopup();
    QWidget *popup = list->view()->window();
    QVERIFY(QTest::qWaitFor([&] { return popup->isVisible(); }));
    const QRect screen = list->screen()->availableGeometry();
    QVERIFY2(popup->width() <= screen.width(), qPrintable(QString::number(popup->width())));
    QCOMPARE(list->itemText(1), u"/dev/my port 1"_qs);
    list->hidePopup();
}

QVL_TEST_MAIN(TestWordsReview)
#include "tst_words_review.moc"
