/*
 * Checks how TAnswerTable hands a received line to the handlers registered with it. Dispatch runs
 * the line sinks and then the reports of the line's type, while Answer runs the one answer handler
 * of that type and passes its result back. The two paths stay apart, so a line can go through
 * either without setting off the other. Each test fills a fresh table with lambdas that record
 * their calls, feeds it lines made by hand, and compares the record.
 */
#include "core/AnswerTable.h"

#include <QTest>

namespace {

// The type is set directly and not worked out from the text, so a test can give a line a type that
// is out of range.
TReceivedLine line(int type, const QByteArray &text = "$PZRTX,R*00")
{
    TReceivedLine rx;
    rx.Line = text;
    rx.Type = type;
    return rx;
}

} // namespace

class TestAnswerTable : public QObject {
    Q_OBJECT
private slots:
    void sinksThenReportsInRegistrationOrder();
    void reportsOnlyOfTheirType_data();
    void reportsOnlyOfTheirType();
    void answerOnePerType();
    void unknownTypesReachOnlySinks();
    void handlerMayRegisterWhileDispatching();
};

// The registrations are mixed on purpose: a report comes before the first sink, and still all
// sinks run first. Within each kind the order of registration holds, and two reports of one type
// both run.
void TestAnswerTable::sinksThenReportsInRegistrationOrder()
{
    TAnswerTable table;
    QStringList calls;
    table.OnReport(stOV, [&](const TReceivedLine &) { calls << "ov1"; });
    table.AddLineSink([&](const TReceivedLine &) { calls << "sink1"; });
    table.OnReport(stOV, [&](const TReceivedLine &) { calls << "ov2"; });
    table.AddLineSink([&](const TReceivedLine &) { calls << "sink2"; });
    table.AddLineSink([&](const TReceivedLine &) { calls << "sink3"; });
    table.OnAnswer(stOV, [&](const TReceivedLine &) {
        calls << "answer";
        return TAnswerResult::Stored;
    });

    table.Dispatch(line(stOV));
    QCOMPARE(calls, QStringList({"sink1", "sink2", "sink3", "ov1", "ov2"}));
}

void TestAnswerTable::reportsOnlyOfTheirType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("LDR") << int(stLDR) << QStringList({"sink", "ldr"});
    QTest::newRow("VER") << int(stVER) << QStringList({"sink", "ver"});
    // stCF has only an answer handler here, so "cf" in the record would mean that Dispatch had run
    // it.
    QTest::newRow("CF, only an answer") << int(stCF) << QStringList({"sink"});
    QTest::newRow("none") << int(stNone) << QStringList({"sink"});
}

void TestAnswerTable::reportsOnlyOfTheirType()
{
    QFETCH(int, type);
    QFETCH(QStringList, expected);
    TAnswerTable table;
    QStringList calls;
    table.AddLineSink([&](const TReceivedLine &) { calls << "sink"; });
    table.OnReport(stLDR, [&](const TReceivedLine &) { calls << "ldr"; });
    table.OnReport(stVER, [&](const TReceivedLine &) { calls << "ver"; });
    table.OnAnswer(stCF, [&](const TReceivedLine &) {
        calls << "cf";
        return TAnswerResult::Stored;
    });
    table.Dispatch(line(type));
    QCOMPARE(calls, expected);
}

void TestAnswerTable::answerOnePerType()
{
    TAnswerTable table;
    QByteArray seen;
    QCOMPARE(table.Answer(line(stCF)), TAnswerResult::Ignored); // none registered
    QVERIFY(!table.HasAnswer(stCF));

    table.OnAnswer(stCF, [&](const TReceivedLine &rx) {
        seen = "first " + rx.Line;
        return TAnswerResult::Stored;
    });
    // A second registration for a type replaces the first. The two handlers differ in both text
    // and result, so the checks below show which one ran and that its result comes back unchanged.
    table.OnAnswer(stCF, [&](const TReceivedLine &rx) {
        seen = "second " + rx.Line;
        return TAnswerResult::ConversionFailed;
    });
    QVERIFY(table.HasAnswer(stCF));
    QCOMPARE(table.Answer(line(stCF, "$PZRTCF,R,x")), TAnswerResult::ConversionFailed);
    QCOMPARE(seen, QByteArray("second $PZRTCF,R,x"));

    // An answer is no report: dispatching runs no answer handler, answering no sink.
    int sinks = 0;
    table.AddLineSink([&](const TReceivedLine &) { ++sinks; });
    seen.clear();
    table.Dispatch(line(stCF));
    QVERIFY(seen.isEmpty());
    table.Answer(line(stCF));
    // One Dispatch and one Answer have run since the sink was added, so a count of 1 means that
    // Answer did not reach it.
    QCOMPARE(sinks, 1);
    QCOMPARE(table.Answer(line(stDR)), TAnswerResult::Ignored);
}

void TestAnswerTable::unknownTypesReachOnlySinks()
{
    TAnswerTable table;
    int sinks = 0, reports = 0;
    table.AddLineSink([&](const TReceivedLine &) { ++sinks; });
    // Registrations out of range are not kept, and no lookup runs past the end.
    table.OnReport(-1, [&](const TReceivedLine &) { ++reports; });
    table.OnReport(TAnswerTable::TypeCount, [&](const TReceivedLine &) { ++reports; });
    table.OnAnswer(TAnswerTable::TypeCount, [&](const TReceivedLine &) { return TAnswerResult::Stored; });
    // -1 lies just below the valid range, TypeCount is the first value past it, and 1000 is far
    // outside. Sinks do not depend on the type, so the three dispatches give three sink calls.
    for (int type : {-1, int(TAnswerTable::TypeCount), 1000}) {
        table.Dispatch(line(type));
        QCOMPARE(table.Answer(line(type)), TAnswerResult::Ignored);
        QVERIFY(!table.HasAnswer(type));
    }
    QCOMPARE(sinks, 3);
    QCOMPARE(reports, 0);
}

void TestAnswerTable::handlerMayRegisterWhileDispatching()
{
    // A modal message inside a handler runs another drain; whatever registers then must not
    // break the dispatch running.
    TAnswerTable table;
    int late = 0, first = 0;
    table.AddLineSink([&](const TReceivedLine &) {
        // Only the first call registers, or the second dispatch would add another 64 sinks. The
        // loop uses its captured references after each registration, so the running handler itself
        // must survive the growth of the list.
        if (++first == 1)
            for (int i = 0; i < 64; ++i)
                table.AddLineSink([&](const TReceivedLine &) { ++late; });
    });
    table.Dispatch(line(stNone));
    QCOMPARE(late, 64); // the grown list is walked to its end
    table.Dispatch(line(stNone));
    // The 64 late sinks are kept and run once more: 64 + 64 = 128.
    QCOMPARE(late, 128);
}

QTEST_GUILESS_MAIN(TestAnswerTable)
#include "tst_answertable.moc"
