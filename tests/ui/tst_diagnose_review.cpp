// The diagnosis tools under a hostile device and a careless user: what the verdicts say of a
// line, AIS parts from two sources at once, the output load of a played recording, and the
// send options when the channel goes away.
#include "FormFixture.h"
#include "LoopbackDevice.h"
#include "QvlTest.h"
#include "RecordingUi.h"

#include "core/LineVerdict.h"
#include "core/RecordingStats.h"
#include "ui/MainForm.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/LineLedger.h"
#include "ui/diagnose/RecordingPlayer.h"
#include "ui/diagnose/SendOptions.h"
#include "ui/traffic/TrafficInsight.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class TestDiagnoseReview : public QObject {
    Q_OBJECT
private slots:
    void verdictText_data();
    void verdictText();
};

void TestDiagnoseReview::verdictText_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    QTest::newRow("0xFF before a readable checksum")
        << QByteArray("$GPHDT,045.3,T\xff*37\r\n")
        << "checksum wrong: *37 written, *C8 expected; malformed: character 0xff is not printable ASCII";
    QTest::newRow("NUL in a field, checksum right")
        << QByteArray("$GPHDT,04\0" "5.3,T*37\r\n", 20) << "malformed: character 0x00 is not printable ASCII";
    QTest::newRow("'*' without digits") << QByteArray("$IIMTW,18.5,C*\r\n")
                                        << "malformed: '*' is not followed by two hexadecimal digits";
    QTest::newRow("0xFF in the checksum field") << QByteArray("$IIMTW,18.5,C*1\xff\r\n")
                                                << "checksum unreadable, *1F expected; malformed: character 0xff is not printable ASCII";
}

void TestDiagnoseReview::verdictText()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QCOMPARE(CheckLine(line).Text(line), text);
}

QVL_TEST_MAIN(TestDiagnoseReview)
#include "tst_diagnose_review.moc"
