// The monitor's verdict marks: a wrong or malformed line is marked in a margin of its own, with
// the reason in its tooltip; View Options "Check" switches them; the rows drawn from stamped
// character pixels look as the painter draws the text.
#include "FormFixture.h"
#include "MonitorScreen.h"
#include "QvlTest.h"
#include "ui/MonitorView.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

namespace {

// Shows lines through ShowInMonitor and checks the view's judgement of them in three places: the
// stored Verdict, a pixel in the margin of the row, and the tooltip. Painting may lag behind the
// stored lines, so most tests call Sync() before they look at pixels. Rows are found by
// multiplying the font's line spacing, which holds only while the wanted line stands at that place
// in the viewport. Where exact drawing matters, the expected picture is built with a plain
// QPainter and compared pixel by pixel.
const QRgb MarkColour = qRgb(0xC4, 0x3C, 0x00);

// The checksum is the XOR of everything after the start character, so the sentence must come with
// its '$' or '!' and without a '*'.
QByteArray withChecksum(const QByteArray &sentence)
{
    quint8 sum = 0;
    for (qsizetype i = 1; i < sentence.size(); ++i)
        sum ^= quint8(sentence[i]);
    // One-digit results are padded, so 7 becomes "07"; the field needs two hexadecimal digits.
    return sentence + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// Kept without a checksum so that each test can add the right one, *47, or the wrong *48.
const QByteArray Gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";

// The colour in the middle of the margin of the line in row r.
QRgb marginColour(TMonitorView *view, int row)
{
    // grab() renders the widget anew, so this shows what the view would paint now and not what is
    // on screen; settledScreenMatches covers the latter.
    const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int h = view->fontMetrics().lineSpacing();
    // Column 3 lies inside the margin, and half a line height keeps clear of the neighbouring
    // rows: with a spacing of 16, row 1 is read at y = 24. The alpha bits are set because qRgb()
    // colours carry them too.
    return shot.pixel(3, row * h + h / 2) | 0xff000000u;
}

// The tooltip the line in row r shows; empty when it shows none.
QString tipOf(TMonitorView *view, int row)
{
    QToolTip::hideText();
    // Qt hides a tooltip after a short delay, so a leftover from the previous row could be taken
    // for this one's. The wait is limited to about two seconds.
    for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 20)
        QTest::qWait(20);
    QWidget *viewport = view->viewport();
    const int h = view->fontMetrics().lineSpacing();
    // The point lies over the text and not in the margin, so the reason must show along the line
    // itself.
    const QPoint at(40, row * h + h / 2);
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    // sendEvent() returns after the event has been handled, so the tooltip can be read at once.
    QApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What the window shows is what it would paint now.
bool settledScreenMatches(TMainForm &form)
{
    // Sync() comes first because it may only ask for a repaint; the request then has to be
    // delivered before the screen is compared.
    form.Monitor->RXData->Sync();
    QCoreApplication::sendPostedEvents(); // the repaint request
    QTest::qWait(30);
    return screenMatchesFreshPaint(form);
}

} // namespace

class TestMonitorMarks : public QObject {
    Q_OBJECT
private slots:
    void marksAndTips_data();
    void marksAndTips();
    void checkOffHidesMarks();
    void hiddenTagsAndTableLines();
    void hugeAndBinaryLines();
    void rowsStampedLikeText_data();
    void rowsStampedLikeText();
};

void TestMonitorMarks::marksAndTips_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("tip");
    QTest::newRow("good") << withChecksum(Gga) << false << QString();
    QTest::newRow("bad checksum") << Gga + "*48" << true << u"Checksum wrong: *48 written, *47 expected"_qs;
    // A missing checksum is no error: the line gets a tooltip but no mark, so the two must be
    // tested separately.
    QTest::newRow("no checksum") << Gga << false << u"No checksum"_qs;
    // The literal is split because "\x01B" would be read as a single, longer hexadecimal escape.
    // The checksum is right, which leaves the character as the only reason for the mark.
    QTest::newRow("unprintable") << withChecksum("$GPTXT,01,01,02,A\x01" "B") << true
                                 << u"Malformed: character 0x01 is not printable ASCII"_qs;
    // 7 + 90 characters and 3 for the checksum make 100, well over the limit of 82.
    QTest::newRow("too long") << withChecksum("$GPTXT," + QByteArray(90, 'A')) << true
                              << u"Malformed: longer than 82 characters"_qs;
    // A valid checksum does not help a known sentence type with an impossible number of fields.
    QTest::newRow("field count") << withChecksum("$GPGGA,1,2,3") << true
                                 << u"Malformed: 3 fields, which GGA cannot have"_qs;
    QTest::newRow("no sentence") << QByteArray("hello there") << true
                                 << u"Malformed: no sentence: it must start with '$' or '!'"_qs;
    // With a single digit after '*' there is no checksum to compare, so the line counts as
    // malformed and not as having a wrong checksum.
    QTest::newRow("checksum field") << QByteArray("$GPTXT,1*4") << true
                                    << u"Malformed: '*' is not followed by two hexadecimal digits"_qs;
}

void TestMonitorMarks::marksAndTips()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, marked);
    QFETCH(QString, tip);
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A correct line in row 0 is the control: a mark or tooltip placed one row too high would show
    // up there.
    form.Monitor->ShowInMonitor(withChecksum("$GPTXT,01,01,02,hello") + "\r\n");
    form.Monitor->ShowInMonitor(line + "\r\n");
    form.Monitor->RXData->Sync();
    QCOMPARE(form.Monitor->RXData->Line(1), QString::fromLatin1(line)); // the text stays the line's
    // Good() is also true for a line without a checksum, so it stands for "not marked" and not for
    // "has no tooltip".
    QCOMPARE(!form.Monitor->RXData->Verdict(1).Good(), marked);
    QCOMPARE(marginColour(form.Monitor->RXData, 1) == MarkColour, marked);
    QVERIFY(marginColour(form.Monitor->RXData, 0) != MarkColour);
    QCOMPARE(tipOf(form.Monitor->RXData, 1), tip);
    QCOMPARE(tipOf(form.Monitor->RXData, 0), QString());
    QVERIFY(settledScreenMatches(form));
}

void TestMonitorMarks::checkOffHidesMarks()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *check = form.findChild<QCheckBox *>(u"chbCheck"_qs);
    QVERIFY(check);
    QCOMPARE(check->text(), u"Check"_qs);
    QVERIFY(check->isChecked());
    form.Monitor->ShowInMonitor(Gga + "*48\r\n");
    form.Monitor->RXData->Sync();
    QCOMPARE(marginColour(form.Monitor->RXData, 0), MarkColour);

    // Switching off must also clear the verdict of lines already shown, not just that of later
    // ones.
    check->click();
    QVERIFY(!check->isChecked());
    QVERIFY(form.Monitor->RXData->Verdict(0).Good());
    QVERIFY(marginColour(form.Monitor->RXData, 0) != MarkColour);
    QCOMPARE(tipOf(form.Monitor->RXData, 0), QString());
    // No margin: the line starts where it does without checks.
    const QImage drawn = form.Monitor->RXData->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Built the way an unmarked view draws: background first, then the text at x = 2 with its
    // baseline at the font's ascent. A margin still kept free would shift the text and fail the
    // comparison.
    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(form.Monitor->RXData->viewport()->palette().color(QPalette::Window));
    {
        QPainter p(&expected);
        p.setFont(form.Monitor->RXData->font());
        p.setPen(form.Monitor->RXData->palette().color(QPalette::Text));
        p.drawText(2, form.Monitor->RXData->fontMetrics().ascent(), QString::fromLatin1(Gga + "*48"));
    }
    QCOMPARE(drawn, expected);
    // Lines that came while off are checked too once it is on again; the paused copy follows.
    form.Monitor->ShowInMonitor("$GPTXT,1*00\r\n");
    form.Monitor->btnPause->click();
    auto *paused = form.findChild<TMonitorView *>(u"RXDataPaused"_qs);
    QVERIFY(paused);
    QCOMPARE(paused->LineCount(), 2);
    // The paused copy was made while checks were off and has no verdicts yet. The next click must
    // reach both views.
    QVERIFY(paused->Verdict(1).Good());
    check->click();
    QVERIFY(form.Monitor->RXData->Verdict(0).BadChecksum());
    QVERIFY(form.Monitor->RXData->Verdict(1).BadChecksum());
    QVERIFY(paused->Verdict(1).BadChecksum());
    QCOMPARE(marginColour(paused, 1), MarkColour);
    // XOR over "GPTXT,1" runs 47, 17, 43, 1B, 4F, 63, 52 in hexadecimal, hence the expected *52.
    QCOMPARE(tipOf(paused, 1), u"Checksum wrong: *00 written, *52 expected"_qs);
    form.Monitor->btnPause->click();
}

void TestMonitorMarks::hiddenTagsAndTableLines()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // TAG blocks hidden: the sentence shown is the one checked.
    form.Monitor->ShowInMonitor("\\s:KM3-1*00\\" + Gga + "*48\r\n");
    // The checksum is worked out over the sentence alone, so it would not fit if the hidden TAG
    // block were counted in.
    form.Monitor->ShowInMonitor("\\s:KM3-1*00\\" + withChecksum(Gga) + "\r\n");
    form.Monitor->RXData->Sync();
    QCOMPARE(form.Monitor->RXData->Line(0), QString::fromLatin1(Gga + "*48"));
    QVERIFY(form.Monitor->RXData->Verdict(0).BadChecksum());
    QVERIFY(form.Monitor->RXData->Verdict(1).Good());

    // A marked line scrolled out of sight and back keeps its mark.
    for (int i = 0; i < 30; ++i)
        form.Monitor->ShowInMonitor(withChecksum("$GPTXT," + QByteArray::number(i)) + "\r\n");
    form.Monitor->RXData->Sync();
    form.Monitor->RXData->SelectLine(0);
    form.Monitor->RXData->SelectLine(-1);
    QCOMPARE(marginColour(form.Monitor->RXData, 0), MarkColour);

    // Table mode: a line replaced by a right one of its address loses its mark, and back.
    form.Monitor->chbNoScroll->click();
    form.Monitor->ShowInMonitor(withChecksum("$GPRMC,1") + "\r\n");
    form.Monitor->ShowInMonitor(Gga + "*48\r\n");
    form.Monitor->RXData->Sync();
    // Changing the mode emptied the monitor, so only the two new addresses remain: GPRMC in row 0
    // and GPGGA in row 1.
    QCOMPARE(form.Monitor->RXData->LineCount(), 2);
    QVERIFY(form.Monitor->RXData->Verdict(1).BadChecksum());
    QCOMPARE(marginColour(form.Monitor->RXData, 1), MarkColour);
    form.Monitor->ShowInMonitor(withChecksum(Gga) + "\r\n");
    form.Monitor->RXData->Sync();
    // The corrected line took over row 1 and added none, so the verdict has to change together
    // with the text.
    QCOMPARE(form.Monitor->RXData->LineCount(), 2);
    QVERIFY(form.Monitor->RXData->Verdict(1).Good());
    QVERIFY(marginColour(form.Monitor->RXData, 1) != MarkColour);
    QVERIFY(settledScreenMatches(form));
}

void TestMonitorMarks::hugeAndBinaryLines()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Monitor->ShowInMonitor("$GPTXT," + QByteArray(1 << 20, 'A') + "\r\n");
    QByteArray binary;
    for (int c = 0; c < 256; ++c)
        binary += char(c);
    // Both replacements change binary itself, so the next line uses the cleaned bytes too. A '\n'
    // or '\r' in the middle would otherwise count as a line end. All other byte values stay, zero
    // included.
    form.Monitor->ShowInMonitor(binary.replace('\n', 'x').replace('\r', 'y') + "\r\n");
    // The same bytes behind a '$' get past the start-character check, so the contents are judged
    // as well.
    form.Monitor->ShowInMonitor("$" + binary + "\r\n");
    form.Monitor->RXData->Sync();
    QCOMPARE(form.Monitor->RXData->LineCount(), 3);
    // The 7 is the length of "$GPTXT,"; a line of a million characters is stored uncut even though
    // it is marked.
    QCOMPARE(form.Monitor->RXData->Line(0).size(), (1 << 20) + 7);
    QCOMPARE(form.Monitor->RXData->Verdict(0).Malformed, TMalformed::TooLong);
    for (int i = 1; i < 3; ++i)
        QVERIFY2(!form.Monitor->RXData->Verdict(i).Good(), qPrintable(QString::number(i)));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(marginColour(form.Monitor->RXData, i), MarkColour);
        // Only the beginning is compared, because which of several possible reasons is named does
        // not matter here.
        QVERIFY(tipOf(form.Monitor->RXData, i).startsWith(u"Malformed: "_qs));
    }
    QVERIFY(settledScreenMatches(form));
}

void TestMonitorMarks::rowsStampedLikeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("position") << QString::fromLatin1(Gga);
    QTest::newRow("letters") << u"$AIVDM,1,1,,B,ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_qs;
    QTest::newRow("signs") << u"!$*,-./ 0123456789 (RMC=1) <AIS@> [%]"_qs;
    // These characters lie outside ASCII but take one byte each in Latin-1, so the row tests
    // glyphs beyond the usual sentence characters.
    QTest::newRow("latin-1") << u"$GPTXT,\u00e9\u00fc\u00df\u00c5\u00f8,\u00a7"_qs;
}

void TestMonitorMarks::rowsStampedLikeText()
{
    QFETCH(QString, text);
    TRecordingUi ui;
    TMainForm form(&ui);
    // Without checks there is no margin, so text starts at x = 2 as in the expected picture.
    form.Monitor->RXData->SetChecks(false);
    for (int row = 0; row < 3; ++row) // the same text more than once: from pixels kept
        form.Monitor->ShowInMonitor(text.toLatin1() + "\r\n");
    // The last row is selected so that the highlight colours are compared as well as the normal
    // ones.
    form.Monitor->RXData->SelectLine(2);
    form.Monitor->RXData->Sync();
    QWidget *viewport = form.Monitor->RXData->viewport();
    const QImage drawn = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(viewport->palette().color(QPalette::Window));
    {
        QPainter p(&expected);
        p.setFont(form.Monitor->RXData->font());
        const int h = form.Monitor->RXData->fontMetrics().lineSpacing();
        for (int row = 0; row < 3; ++row) {
            const bool selected = row == 2;
            if (selected)
                p.fillRect(0, row * h, expected.width(), h, form.Monitor->RXData->palette().color(QPalette::Highlight));
            p.setPen(form.Monitor->RXData->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            // drawText() takes the baseline and not the top of the line, hence the ascent. The
            // highlight has to be filled before this or it would cover the text.
            p.drawText(2, row * h + form.Monitor->RXData->fontMetrics().ascent(), text);
        }
    }
    QCOMPARE(drawn, expected);
}

QVL_TEST_MAIN(TestMonitorMarks)
#include "tst_monitormarks.moc"
