/*
 * Checks when TOptionWord sends the option word and when it follows it with the TAG bit. Each test
 * builds its own TRig, sets the model, state and filter, calls the word and compares the recorded
 * commands, order included, with those built by ConfigCmd. No device or timer is involved.
 */
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/OptionWord.h"

#include <QTest>

namespace {

// Stands in for the command state machine: a test sets FState directly, and the time-out calls do
// nothing.
struct TStates : ICommandStates {
    quint8 FState = 0;
    quint8 State() const override { return FState; }
    void ForceState(quint8 state) override { FState = state; }
    void StartTimeOut(const QString &) override {}
    void StopTimeOut() override {}
};

// The word is declared last because it is built from the other members. The callback holds this,
// so a copied rig would still record into the first one.
struct TRig {
    TDeviceConfig config;
    TStates states;
    QList<QByteArray> sent;
    TOptionWord word{[this](const QByteArray &text) {
                         sent << text;
                         // Reports every send as successful.
                         return true;
                     },
                     config, states};
};

} // namespace

class TestOptionWord : public QObject {
    Q_OBJECT
private slots:
    void tagBlocksWhileNeeded_data();
    void tagBlocksWhileNeeded();
    void wordIsTheModelsAtSendTime();
};

// Tags are needed in state 2 or with a non-zero filter; states 4 and 6 alone do not count. They
// are sent again only if needed while the model's own TAG option is off.
void TestOptionWord::tagBlocksWhileNeeded_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("viewFilter");
    QTest::addColumn<bool>("tagOption");
    QTest::addColumn<bool>("needed");
    QTest::addColumn<bool>("tagsSentAgain");

    QTest::newRow("idle, no filter") << 0 << 0 << false << false << false;
    QTest::newRow("filter on input 2") << 0 << 2 << false << true << true;
    QTest::newRow("filter, conversions") << 0 << 5 << false << true << true;
    QTest::newRow("capture") << 2 << 0 << false << true << true;
    QTest::newRow("capture and filter") << 2 << 3 << false << true << true;
    QTest::newRow("filter, device sends TAG blocks itself") << 0 << 1 << true << true << false;
    QTest::newRow("capture, device sends TAG blocks itself") << 2 << 0 << true << true << false;
    QTest::newRow("reading, no filter") << 4 << 0 << false << false << false;
    QTest::newRow("Modbus read-back, no filter") << 6 << 0 << false << false << false;
}

void TestOptionWord::tagBlocksWhileNeeded()
{
    QFETCH(int, state);
    QFETCH(int, viewFilter);
    QFETCH(bool, tagOption);
    QFETCH(bool, needed);
    QFETCH(bool, tagsSentAgain);

    TRig rig;
    // OptChanTAG is a bit number, so it is shifted here but passed as it is to OptionBit.
    rig.config.Options = 0x00000021u | (tagOption ? 1u << OptChanTAG : 0u);
    rig.states.FState = quint8(state);
    rig.word.ViewFilter = viewFilter;
    QCOMPARE(rig.word.Capturing(), state == 2);
    QCOMPARE(rig.word.TagBlocksNeeded(), needed);

    rig.word.SendOptionsKeepingTags();
    // The whole word must go first: with its TAG bit clear, as in 0x21, it would undo a bit sent
    // before it.
    QList<QByteArray> expected{ConfigCmd::Options(rig.config.Options)};
    if (tagsSentAgain)
        expected << ConfigCmd::OptionBit(OptChanTAG, 1);
    QCOMPARE(rig.sent, expected);

    // What another sender's option word left: only the TAG bit goes out again, if needed.
    rig.sent.clear();
    rig.word.KeepTagBlocks();
    QCOMPARE(rig.sent, tagsSentAgain ? QList<QByteArray>{ConfigCmd::OptionBit(OptChanTAG, 1)}
                                     : QList<QByteArray>{});
}

void TestOptionWord::wordIsTheModelsAtSendTime()
{
    // The word follows the model's later edits; it keeps no copy.
    TRig rig;
    rig.config.Options = 0x1;
    rig.word.SendOptionWord();
    rig.config.Options = 0x80000001u;
    rig.word.SendOptionWord();
    QCOMPARE(rig.sent, (QList<QByteArray>{ConfigCmd::Options(0x1), ConfigCmd::Options(0x80000001u)}));
}

QTEST_GUILESS_MAIN(TestOptionWord)
#include "tst_optionword.moc"
