// The details window: a clicked monitor line decoded field by field, AIS parts put together
// from the lines around it, NMEA 2000 sources named from the device list.
#include "QvlTest.h"
#include "RecordingUi.h"

#include "core/Nmea.h"
#include "sim/SimSentences.h"
#include "ui/MainForm.h"
#include "ui/MonitorView.h"
#include "ui/diagnose/Diagnosis.h"
#include "ui/diagnose/SentenceDetails.h"

#include <QAction>
#include <QLabel>
#include <QTableWidget>

namespace {

using TState = TDecodedSentence::TState;

// Gives the sentence without its line end, the form in which the tests pass lines to the decoder
// and compare them with ShownLine. AIS bodies need '!' as start.
QString line(QByteArrayView body, char start = '$')
{
    QByteArray l = SimSentence(body, start);
    while (l.endsWith('\n') || l.endsWith('\r'))
        l.chop(1);
    return QString::fromLatin1(l);
}

// Recorded AIS type 5 in two parts (SignalK's nais300-merrimac sample, decoded there by an
// independent decoder as MMSI 246326000, "LUTGERDINA", call sign PH5210).
const QString Ais5Part1 =
    QStringLiteral("!AIVDM,2,1,0,A,53brRt4000010SG;700iE@LE8@Tp4000000000153P615t0Ht0SCkjH4jC1C,0*1E");
// Belongs to the part above by the same count of 2, message number 0 and channel A; it is fragment
// 2 and carries the last characters of the payload.
const QString Ais5Part2 = QStringLiteral("!AIVDM,2,2,0,A,`0000000001,2*75");

// Returns the first field of that name, its Value unless another member such as Meaning is asked
// for. A missing field yields a text that names it, so the comparison fails with a readable
// message instead of an empty string.
QString field(const TDecodedSentence &d, const QString &name, QString TDecodedField::*member = &TDecodedField::Value)
{
    for (const TDecodedField &f : d.Fields)
        if (f.Name == name)
            return f.*member;
    return QStringLiteral("<no field %1>").arg(name);
}

// The row of the monitor's line index, as the user clicks it.
void clickLine(TMonitorView *view, int index)
{
    // Step down the rows until a click selects that line.
    for (int y = 1; y < view->viewport()->height(); y += 2) {
        // Lines above the wanted one are clicked on the way down, so the selection may pass
        // through them before it reaches index.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, y));
        if (view->SelectedLine() == index)
            return;
    }
    // QFAIL returns from this helper alone, which must therefore be void; the calling test runs on
    // to its next statement.
    QFAIL("the line is not on screen");
}

} // namespace

class TestSentenceDetails : public QObject {
    Q_OBJECT
private slots:
    void decodeInContext_data();
    void decodeInContext();
    void clickShowsDetails();
    void sourceNamedFromDeviceList();
};

void TestSentenceDetails::decodeInContext_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("index");
    // Holds a TState cast to int, which QCOMPARE can print when the states differ.
    QTest::addColumn<int>("state");
    // "name=value" or "name~meaning" of fields, or "why:text" for the reason.
    QTest::addColumn<QStringList>("expected");

    // Besides its own row, this line serves below as unrelated traffic before or between the AIS
    // parts.
    const QString rmc = line("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A");
    QTest::newRow("RMC") << QStringList{rmc} << 0 << int(TState::Decoded)
                         << QStringList{QStringLiteral("Status~A = data valid"), QStringLiteral("Latitude=48 07.038"),
                                        QStringLiteral("Speed over ground=022.4")};
    // The clicked part is at index 1 and its partner follows, so the search must look forward. The
    // fragment number is still that of the clicked line, while the ship's data needs both parts.
    QTest::newRow("AIS 5, first part clicked") << QStringList{rmc, Ais5Part1, Ais5Part2} << 1 << int(TState::Decoded)
                                               << QStringList{QStringLiteral("Fragment number=1"), QStringLiteral("MMSI=246326000"),
                                                              QStringLiteral("Name=LUTGERDINA"), QStringLiteral("Call sign=PH5210")};
    // The reverse case: the partner lies before the clicked line, with an unrelated sentence in
    // between that must not break the join.
    QTest::newRow("AIS 5, last part clicked") << QStringList{Ais5Part1, rmc, Ais5Part2} << 2 << int(TState::Decoded)
                                              << QStringList{QStringLiteral("Fragment number=2"), QStringLiteral("Name=LUTGERDINA")};
    // A lone part is Pending, not Failed, and the fields of its own sentence can still be read.
    QTest::newRow("AIS part without its partner") << QStringList{rmc, Ais5Part2} << 1 << int(TState::Pending)
                                                  << QStringList{QStringLiteral("Fragment number=2")};
    // The second part carries message number 7 where the first has 0, so being neighbours with
    // fitting fragment numbers is not enough.
    QTest::newRow("AIS parts of another message do not join")
        << QStringList{Ais5Part1, QStringLiteral("!AIVDM,2,2,7,A,`0000000001,2*72")} << 0 << int(TState::Pending)
        << QStringList{};
    // The numbers are hexadecimal: the 23 that ends 0323 is source address 35, and 1A4 is 420
    // hundredths, shown as 4.20.
    QTest::newRow("depth by PGN") << QStringList{line("QKPGN,01F50B,0323,0A01F4000001A401")} << 0 << int(TState::Decoded)
                                  << QStringList{QStringLiteral("PGN~Water Depth"), QStringLiteral("Depth=4.20"),
                                                 QStringLiteral("Source address=35")};
    QTest::newRow("wrong checksum") << QStringList{QStringLiteral("$SDDBT,13.8,f,4.2,M,2.3,F*00")} << 0 << int(TState::Failed)
                                    << QStringList{QStringLiteral("why:checksum wrong")};
    QTest::newRow("unknown PGN") << QStringList{line("QKPGN,01FFFE,0323,0102030405060708")} << 0 << int(TState::Failed)
                                 << QStringList{};
    // The character '~' lies outside the set that AIS payloads use for their six-bit values.
    QTest::newRow("bad armouring") << QStringList{line("AIVDM,1,1,,A,1~~~~~~~~~~~~~~~~~~~~~~~~~~~,0", '!')} << 0
                                   << int(TState::Failed) << QStringList{};
    // The backslash that opens the TAG block has no second one to close it before the $ of the
    // sentence.
    QTest::newRow("TAG block without end") << QStringList{QStringLiteral("\\s:KESTRIMO-1*45$GPHDT,045.3,T*2D")} << 0
                                           << int(TState::Failed) << QStringList{};
    // The shift gives 1048576 characters after the seven of "$GPTXT,".
    QTest::newRow("a line of 1 MB") << QStringList{QStringLiteral("$GPTXT,") + QString(1 << 20, u'A')} << 0
                                    << int(TState::Failed) << QStringList{};
    // The length is given explicitly, and fromLatin1 turns each of the six bytes into one
    // character, so bytes above 127 reach the decoder unchanged.
    QTest::newRow("binary") << QStringList{QString::fromLatin1(QByteArray("\x01\x02\xff\xfe$\x80", 6))} << 0
                            << int(TState::Failed) << QStringList{};
}

void TestSentenceDetails::decodeInContext()
{
    QFETCH(QStringList, lines);
    QFETCH(int, index);
    QFETCH(int, state);
    QFETCH(QStringList, expected);
    const TDecodedSentence d = TSentenceDetails::DecodeInContext(lines, index);
    QCOMPARE(int(d.State), state);
    // A failure must say why in both places: in the text shown for the line and in Why itself.
    if (d.State == TState::Failed)
        QVERIFY2(d.Text().startsWith(QStringLiteral("cannot be decoded: ")) && !d.Why.isEmpty(), qPrintable(d.Text()));
    // The kind of check is chosen in this order: "why:" first, then '~', otherwise '='. A meaning
    // must match exactly, but a value need only begin with the expected text, so "Latitude=48
    // 07.038" allows something after the number.
    for (const QString &e : expected) {
        if (e.startsWith(QStringLiteral("why:"))) {
            QVERIFY2(d.Why.contains(e.mid(4)), qPrintable(d.Why));
        } else if (e.contains(u'~')) {
            QCOMPARE(field(d, e.section(u'~', 0, 0), &TDecodedField::Meaning), e.section(u'~', 1));
        } else {
            QVERIFY2(field(d, e.section(u'=', 0, 0)).startsWith(e.section(u'=', 1)),
                     qPrintable(e + QStringLiteral(" got ") + field(d, e.section(u'=', 0, 0))));
        }
    }
}

void TestSentenceDetails::clickShowsDetails()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Size and monitor geometry are noted before any details window exists, for the comparison at
    // the end.
    const QSize formSize = form.size();
    const QRect monitor = form.Monitor->RXData->geometry();
    // The lines get the indexes 0 to 3 in this order, so the clicks below on 1 and 3 mean the
    // first AIS part and the depth sentence.
    for (const QString &l : {line("GPHDT,045.3,T"), Ais5Part1, Ais5Part2, line("SDDBT,13.8,f,4.2,M,2.3,F")})
        form.Connection->DispatchSentence(l.toLatin1() + "\r\n");
    // Brings the view up to date with the lines just dispatched, before the clicks look for them.
    form.Monitor->RXData->Sync();
    // The details window is not made with the form; it first appears after a click.
    QVERIFY(!form.findChild<TSentenceDetails *>());

    clickLine(form.Monitor->RXData, 1);
    auto *details = form.findChild<TSentenceDetails *>(QStringLiteral("SentenceDetails"));
    QVERIFY(details);
    QVERIFY(details->isVisible());
    QCOMPARE(details->ShownLine(), Ais5Part1);
    QVERIFY(details->lblDetailsTitle->text().startsWith(QStringLiteral("AI ")));
    QStringList shown;
    // Column 0 is the field's name and column 1 its value. The ship's name shows that the click,
    // too, joined the part on the next line.
    for (int r = 0; r < details->grdDetails->rowCount(); ++r)
        shown << details->grdDetails->item(r, 0)->text() + u'=' + details->grdDetails->item(r, 1)->text();
    QVERIFY2(shown.contains(QStringLiteral("Name=LUTGERDINA")), qPrintable(shown.join(u'|')));

    // The pointer found earlier is used again: a second click refills the same window.
    clickLine(form.Monitor->RXData, 3);
    QCOMPARE(details->ShownLine(), line("SDDBT,13.8,f,4.2,M,2.3,F"));
    QVERIFY(details->lblDetailsTitle->text().contains(QStringLiteral("DBT")));

    // The main window's own layout is the same with the details open.
    QCOMPARE(form.size(), formSize);
    QCOMPARE(form.Monitor->RXData->geometry(), monitor);
}

void TestSentenceDetails::sourceNamedFromDeviceList()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    // The device list has to exist before the address claim is dispatched, or nothing would be
    // there to learn the name from it.
    form.CreateOtherWindows();
    // The address claim of address 35 (canboat's pgn-60928 sample) reaches the device list first.
    form.Connection->DispatchSentence(SimSentence("QKPGN,00EEFF,0623,C078820010E4E819", '$'));
    form.Connection->DispatchSentence(SimSentence("QKPGN,01F50B,0323,0A01F4000001A401", '$'));
    // The same depth data from another sender: 0307 ends in 07, an address for which no claim was
    // sent.
    form.Connection->DispatchSentence(SimSentence("QKPGN,01F50B,0307,0A01F4000001A401", '$'));
    // Index 0 is the address claim, so 1 is the sentence from address 35 and 2 the one from
    // address 7.
    form.Diagnosis->ShowDetails(form.Monitor->RXData, 1);
    TSentenceDetails *details = form.Diagnosis->Details();
    QCOMPARE(field(details->Shown(), QStringLiteral("Source address")), QStringLiteral("35 (Airmar Bottom Depth, instance 0)"));
    // A source the list does not know is its number alone.
    form.Diagnosis->ShowDetails(form.Monitor->RXData, 2);
    QCOMPARE(field(details->Shown(), QStringLiteral("Source address")), QStringLiteral("7"));
}

// The class has Q_OBJECT and is defined in a source file, so the moc output must be included after
// it, as the next line does.
QVL_TEST_MAIN(TestSentenceDetails)
#include "tst_sentencedetails.moc"
