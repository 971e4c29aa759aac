// The configuration sentence set without any window: command texts, field readers, answer parsers
// and the list texts. Runs under QTEST_GUILESS_MAIN, so none of it may need a GUI.
#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"

#include <QSet>
#include <QtTest>

#include <functional>

// The answers table carries both types as columns. QTest stores each cell under its type and
// QFETCH asks for it back by that type, so they are declared here, at global scope, before first
// use.
Q_DECLARE_METATYPE(TDeviceConfig)
Q_DECLARE_METATYPE(TAnswerResult)

namespace {

// A received line as the device frames it: optional TAG block, '$', body, checksum, CR LF.
QByteArray sentence(const QByteArray &body, const QByteArray &tag = {})
{
    // The checksum is the XOR of the bytes between '$' and '*', with neither of those two in it.
    // The TAG block stays out as well, since it brings its own. Body "AB" gives 0x41 ^ 0x42 =
    // 0x03.
    quint8 cs = 0;
    for (const char ch : body)
        cs ^= quint8(ch);
    // number() gives no leading zero, so 0x03 comes out as "3" and has to be padded to "03".
    return tag + '$' + body + '*' + QByteArray::number(cs, 16).toUpper().rightJustified(2, '0') + "\r\n";
}
// The same frame without '*' and checksum. Several rows below built with it expect Stored, so the
// parsers must take such a line too.
QByteArray bare(const QByteArray &body) { return '$' + body + "\r\n"; }
// Each doubled backslash is one byte on the line: the block opens and closes with a single one.
const QByteArray Tag = "\\s:KMX01-2,c:1700000000*7A\\";

// Every field set to a value no answer below carries, so that an untouched field shows.
TDeviceConfig sentinel()
{
    // 77 lies outside the speed, mode and priority lists and occurs in no row below. An answer row
    // that used it would hide a field the parser failed to write.
    TDeviceConfig c;
    c.BaudIn1 = c.BaudIn2 = c.BaudIn3 = c.BaudIn4Out1 = c.BaudOut2 = 77;
    c.PrioTimeout = 77;
    for (auto &t : c.TalkerId)
        t = "ZZ";
    c.TagSource = "OLDSOURCE";
    c.RouteOut1 = c.RouteOut2 = 0x77;
    for (auto &v : c.ModeIn)
        v = 77;
    c.ModeOut1 = c.ModeOut2 = 77;
    for (auto &v : c.PrioIn)
        v = 77;
    c.PrioN2K = 77;
    // Both option words start alike, so a parser that stores into the wrong one shows up twice in
    // dump(): one word changed that should not be, and one left that should have changed.
    c.Options = c.N2KOptions = 0x77777777;
    for (auto &v : c.DevFunc)
        v = 77;
    for (auto &v : c.DevInst)
        v = 77;
    return c;
}

// One line per record, so that a failed comparison names the field that differs.
QString dump(const TDeviceConfig &c)
{
    // The arrays arrive as bare pointers, so the counts passed below must match their sizes: a
    // smaller one hides differences, a larger one reads past the end.
    auto ints = [](const qint32 *p, int n) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QString::number(p[i]);
        return l.join(' ');
    };
    // arg() fills the lowest marker still open, so the chain of calls must keep the order of the
    // numbers. answers() compares nothing but this text: a field added to TDeviceConfig goes
    // untested until it gets a marker and an arg() here.
    return QStringLiteral("Baud %1 %2 %3 %4 %5 | PrioTimeout %6 | TalkerId %7 | TagSource %8 | Route %9 %10 "
                          "| ModeIn %11 | ModeOut %12 %13 | PrioIn %14 N2K %15 | Options %16 N2K %17 "
                          "| DevFunc %18 | DevInst %19")
        .arg(c.BaudIn1).arg(c.BaudIn2).arg(c.BaudIn3).arg(c.BaudIn4Out1).arg(c.BaudOut2)
        .arg(c.PrioTimeout)
        .arg(QStringList(std::begin(c.TalkerId), std::end(c.TalkerId)).join('/'))
        .arg(c.TagSource)
        .arg(c.RouteOut1, 0, 16).arg(c.RouteOut2, 0, 16)
        .arg(ints(c.ModeIn, 4))
        .arg(c.ModeOut1).arg(c.ModeOut2)
        .arg(ints(c.PrioIn, 4)).arg(c.PrioN2K)
        .arg(c.Options, 0, 16).arg(c.N2KOptions, 0, 16)
        .arg(ints(c.DevFunc, 6))
        .arg(ints(c.DevInst, 6));
}

using Parser = TAnswerResult (*)(QByteArrayView, TDeviceConfig &);
// The keys serve twice: answers() looks its parser up by them, and answersNeedExactlyR() appends
// them to "PZRT" to build lines. A type column that names no key gets a null function pointer from
// value(), which is then called. NA is not in the table because it fills an array of labels and no
// TDeviceConfig.
const QHash<QByteArray, Parser> &parsers()
{
    static const QHash<QByteArray, Parser> p = {
        {"CF", ConfigAnswer::CF}, {"DR", ConfigAnswer::DR}, {"ID", ConfigAnswer::ID},
        {"SP", ConfigAnswer::SP}, {"OP", ConfigAnswer::OP}, {"PR", ConfigAnswer::PR},
        {"IN", ConfigAnswer::IN}, {"UI", ConfigAnswer::UI}, {"ND", ConfigAnswer::ND},
        {"NF", ConfigAnswer::NF}, {"NO", ConfigAnswer::NO},
    };
    return p;
}

} // namespace

// QTest runs the private slots and pairs each test with the slot of the same name plus "_data",
// which fills its rows first. A test that is defined but not declared here as a slot does not run.
class TestConfigProto : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void readDecimal_data();
    void readDecimal();
    void readHex_data();
    void readHex();
    void answers_data();
    void answers();
    void answersNeedExactlyR();
    void sourceAddresses();
    void versionAnswer_data();
    void versionAnswer();
    void listTexts();
    void optionBitTables();
};

// The commands are built while the rows are added, so commands() itself only compares bytes. The
// expected texts have no '$', checksum or line end: the builders return the bare body.
void TestConfigProto::commands_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    // Starts from a default record, so a row shows just the fields it sets. The expected zeros and
    // empty IDs elsewhere in a row therefore also pin the defaults of TDeviceConfig.
    auto cfg = [](const std::function<void(TDeviceConfig &)> &set) {
        TDeviceConfig c;
        set(c);
        return c;
    };

    QTest::newRow("query") << ConfigCmd::Query() << QByteArray("PZRTCFQ");
    QTest::newRow("host speed") << ConfigCmd::HostSpeed(7) << QByteArray("PZRTCF,C,7");
    QTest::newRow("host speed automatic") << ConfigCmd::HostSpeed(HostSpeedAutomatic) << QByteArray("PZRTCF,C,9");
    // Negative numbers go out as 0, here and in the time-out, mode, speed and function rows below:
    // no sign reaches the sentence.
    QTest::newRow("host speed negative") << ConfigCmd::HostSpeed(-1) << QByteArray("PZRTCF,C,0");
    // The time-out stands one field behind the host speed. The speed field is left empty, not
    // dropped, or the time-out would move into its place.
    QTest::newRow("time-out negative") << ConfigCmd::PrioTimeoutOnly(-2) << QByteArray("PZRTCF,C,,0");
    QTest::newRow("time-out alone") << ConfigCmd::PrioTimeoutOnly(5) << QByteArray("PZRTCF,C,,5");

    // Each output sends its mask and then its mode, output 1 first. The masks are padded to two
    // hex digits, the modes are not.
    QTest::newRow("routing zeros") << ConfigCmd::Routing(TDeviceConfig{}) << QByteArray("PZRTDR,C,00,0,00,0");
    QTest::newRow("routing 9F") << ConfigCmd::Routing(cfg([](TDeviceConfig &c) {
        c.RouteOut1 = 0x9F;
        c.ModeOut1 = 2;
        c.RouteOut2 = 0x0A;
        c.ModeOut2 = 1;
    })) << QByteArray("PZRTDR,C,9F,2,0A,1");
    // Two digits is a minimum: bits above 7 still go out.
    QTest::newRow("routing wide mask") << ConfigCmd::Routing(cfg([](TDeviceConfig &c) {
        c.RouteOut2 = 0x160;
        // One row for two rules: 0x160 keeps its three digits, while the mode -1 becomes 0.
        c.ModeOut1 = -1;
    })) << QByteArray("PZRTDR,C,00,0,160,0");

    // Five commas follow the C even with nothing to send, so the number of fields does not depend
    // on how many IDs are set.
    QTest::newRow("talker ids empty") << ConfigCmd::TalkerIds(TDeviceConfig{}) << QByteArray("PZRTID,C,,,,,");
    QTest::newRow("talker ids") << ConfigCmd::TalkerIds(cfg([](TDeviceConfig &c) {
        c.TalkerId[0] = "GP";
        c.TalkerId[1] = "II";
        // TalkerId[2] is skipped on purpose: its empty field keeps "A" in fourth place. A single
        // letter is sent as it is, without padding.
        c.TalkerId[3] = "A";
        c.TalkerId[4] = "EC";
    })) << QByteArray("PZRTID,C,GP,II,,A,EC");
    // Field and sentence delimiters would shift the device's fields; overlong IDs are cut.
    QTest::newRow("talker ids unsafe") << ConfigCmd::TalkerIds(cfg([](TDeviceConfig &c) {
        // The delimiter must go before the cut to two characters. "G,P" becomes "GP" that way; cut
        // first it would be "G," and end as "G".
        c.TalkerId[0] = "G,P";
        c.TalkerId[1] = "ABC";
        c.TalkerId[2] = "*\r\n";
    })) << QByteArray("PZRTID,C,GP,AB,,,");

    QTest::newRow("speeds") << ConfigCmd::Speeds(cfg([](TDeviceConfig &c) {
        c.BaudIn1 = 0;
        c.BaudIn2 = 1;
        c.BaudIn3 = 2;
        c.BaudIn4Out1 = 4;
        // As a list index, 5 exists in Out2SpeedTexts (115200) but not in PortSpeedTexts, which
        // ends at 4.
        c.BaudOut2 = 5;
    })) << QByteArray("PZRTSP,C,0,1,2,4,5");
    QTest::newRow("speeds negative") << ConfigCmd::Speeds(cfg([](TDeviceConfig &c) { c.BaudIn3 = -5; }))
                                     << QByteArray("PZRTSP,C,0,0,0,0,0");

    QTest::newRow("options all") << ConfigCmd::Options(0xFFFFFFFFu) << QByteArray("PZRTOP,C,FFFFFFFF");
    // The mask is filled up to eight upper-case hex digits, so 0x1F000 gets three zeros in front.
    QTest::newRow("options 1F000") << ConfigCmd::Options(0x1F000u) << QByteArray("PZRTOP,C,0001F000");
    QTest::newRow("options none") << ConfigCmd::Options(0) << QByteArray("PZRTOP,C,00000000");
    // The form for a single option: the number of the bit and its new value in two fields, where
    // the full form has one field of eight digits.
    QTest::newRow("option bit") << ConfigCmd::OptionBit(OptChanTAG, 1) << QByteArray("PZRTOP,C,12,1");

    QTest::newRow("priorities") << ConfigCmd::Priorities(cfg([](TDeviceConfig &c) {
        c.PrioIn[0] = 1;
        c.PrioIn[1] = 0;
        c.PrioIn[2] = 5;
        c.PrioIn[3] = 3;
        // The N2K priority is a field of its own in the record but goes out last, behind the four
        // inputs.
        c.PrioN2K = 2;
    })) << QByteArray("PZRTPR,C,1,0,5,3,2");
    QTest::newRow("input modes") << ConfigCmd::InputModes(cfg([](TDeviceConfig &c) {
        // The expected text also fixes the values of the constants: SeaTalk is 6 and plain text 5.
        // ModeIn[1] is not set and goes out as 0.
        c.ModeIn[0] = InputModeSeaTalk;
        c.ModeIn[2] = 3;
        c.ModeIn[3] = InputModePlainText;
    })) << QByteArray("PZRTIN,C,6,0,3,5");
    QTest::newRow("device instances") << ConfigCmd::DeviceInstances(cfg([](TDeviceConfig &c) {
        // The gd constants choose the place in the sentence: gdMain first, gdIn2 third, gdConv
        // sixth. Renumbering them would send a value to another group.
        c.DevInst[gdMain] = MaxDeviceInstance;
        c.DevInst[gdIn2] = 10;
        c.DevInst[gdConv] = 1;
    })) << QByteArray("PZRTND,C,251,0,10,0,0,1");
    QTest::newRow("device functions") << ConfigCmd::DeviceFunctions(cfg([](TDeviceConfig &c) {
        c.DevFunc[gdMain] = 1;
        c.DevFunc[gdIn4] = 33;
        c.DevFunc[gdConv] = -1;
    })) << QByteArray("PZRTNF,C,1,0,0,0,33,0");
    // 0xC0000100 has bits 31, 30 and 8 set. Bit 8 is absent from N2KOptionBits, yet the command
    // must still carry it.
    QTest::newRow("n2k options") << ConfigCmd::N2KOptions(0xC0000100u) << QByteArray("PZRTNO,C,C0000100");
    QTest::newRow("n2k options small") << ConfigCmd::N2KOptions(0x5u) << QByteArray("PZRTNO,C,00000005");
    // The one command here with a 1 where the others that set something have their C.
    QTest::newRow("factory reset") << ConfigCmd::ResetFactory() << QByteArray("PZRTRESET,1");
}

void TestConfigProto::commands()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built, expected);
}

void TestConfigProto::readDecimal_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("ok");
    // Rows that must fail carry 0 here as a filler; readDecimal() then expects its own start value
    // and never looks at this one.
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << QByteArray("0") << true << 0;
    QTest::newRow("leading zeros") << QByteArray("007") << true << 7;
    QTest::newRow("negative") << QByteArray("-7") << true << -7;
    QTest::newRow("plus") << QByteArray("+5") << true << 5;
    QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int: the minus sign would be
    // applied to a literal of a wider type.
    QTest::newRow("min") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("above max") << QByteArray("2147483648") << false << 0;
    QTest::newRow("below min") << QByteArray("-2147483649") << false << 0;
    // Twenty digits overflow 64 bits as well, so a reader that sums into a wide integer and checks
    // the range at the end could wrap and miss it.
    QTest::newRow("far too long") << QByteArray("99999999999999999999") << false << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("sign only") << QByteArray("-") << false << 0;
    QTest::newRow("trailing letter") << QByteArray("1a") << false << 0;
    QTest::newRow("blank") << QByteArray(" 1") << false << 0;
    QTest::newRow("hex prefix") << QByteArray("0x10") << false << 0;
    QTest::newRow("fraction") << QByteArray("1.5") << false << 0;
}

void TestConfigProto::readDecimal()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // No row has 4242 as its value, so a failed read that still wrote something, even 0, is
    // noticed.
    qint32 v = 4242;
    QCOMPARE(ReadDecimal(field, v), ok);
    QCOMPARE(v, ok ? value : 4242); // a failure leaves the target alone
}

void TestConfigProto::readHex_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");

    QTest::newRow("one digit") << QByteArray("0") << true << 0u;
    QTest::newRow("lower") << QByteArray("9f") << true << 0x9Fu;
    QTest::newRow("upper") << QByteArray("9F") << true << 0x9Fu;
    QTest::newRow("bits 30 31") << QByteArray("c0000000") << true << 0xC0000000u;
    QTest::newRow("all") << QByteArray("FFFFFFFF") << true << 0xFFFFFFFFu;
    QTest::newRow("padded") << QByteArray("0001F000") << true << 0x1F000u;
    QTest::newRow("empty") << QByteArray() << false << 0u;
    // The length is limited, not just the value: this is 1, but nine digits are refused.
    QTest::newRow("nine digits") << QByteArray("000000001") << false << 0u;
    QTest::newRow("not hex") << QByteArray("G0") << false << 0u;
    // Signs are refused here, though ReadDecimal takes both '+' and '-'.
    QTest::newRow("sign") << QByteArray("-1") << false << 0u;
    QTest::newRow("prefix") << QByteArray("0x1F") << false << 0u;
    QTest::newRow("blank") << QByteArray("1F ") << false << 0u;
}

void TestConfigProto::readHex()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, ok);
    QFETCH(quint32, value);
    quint32 v = 0xDEADBEEF;
    QCOMPARE(ReadHex(field, v), ok);
    QCOMPARE(v, ok ? value : 0xDEADBEEFu);
}

void TestConfigProto::answers_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<TAnswerResult>("result");
    QTest::addColumn<TDeviceConfig>("expected"); // the sentinel record after the answer

    const auto S = TAnswerResult::Stored;
    const auto F = TAnswerResult::ConversionFailed;
    // Each row names just the fields its answer changes. Where a parser stops halfway, those are
    // the fields in front of the bad one.
    auto after = [](const std::function<void(TDeviceConfig &)> &set) {
        TDeviceConfig c = sentinel();
        set(c);
        return c;
    };
    const TDeviceConfig unchanged = sentinel();

    // The 3 stands where the command has the host speed. It leaves no trace in the record; only
    // the time-out behind it is stored.
    QTest::newRow("CF") << QByteArray("CF") << sentence("PZRTCF,R,3,2") << S
                        << after([](TDeviceConfig &c) { c.PrioTimeout = 2; });
    QTest::newRow("CF behind TAG") << QByteArray("CF") << sentence("PZRTCF,R,3,5", Tag) << S
                                   << after([](TDeviceConfig &c) { c.PrioTimeout = 5; });
    // A field of two characters is not converted at all: 12 gives 0, neither 12 nor 1. The empty
    // and the missing field below also give 0 and count as Stored. The single x fails, because one
    // character must be a digit.
    QTest::newRow("CF two characters") << QByteArray("CF") << sentence("PZRTCF,R,3,12") << S
                                       << after([](TDeviceConfig &c) { c.PrioTimeout = 0; });
    QTest::newRow("CF empty") << QByteArray("CF") << bare("PZRTCF,R,3,") << S
                              << after([](TDeviceConfig &c) { c.PrioTimeout = 0; });
    QTest::newRow("CF missing") << QByteArray("CF") << bare("PZRTCF,R,3") << S
                                << after([](TDeviceConfig &c) { c.PrioTimeout = 0; });
    QTest::newRow("CF not a digit") << QByteArray("CF") << sentence("PZRTCF,R,3,x") << F << unchanged;

    QTest::newRow("DR") << QByteArray("DR") << sentence("PZRTDR,R,9f,2,60,1", Tag) << S
                        << after([](TDeviceConfig &c) {
                               c.RouteOut1 = 0x9F;
                               c.ModeOut1 = 2;
                               c.RouteOut2 = 0x60;
                               c.ModeOut2 = 1;
                           });
    // Fields are stored one by one up to the first bad one. 03 and 1 are already in the record
    // when zz fails, and the good 2 behind it is not read into ModeOut2.
    QTest::newRow("DR bad third") << QByteArray("DR") << sentence("PZRTDR,R,03,1,zz,2") << F
                                  << after([](TDeviceConfig &c) {
                                         c.RouteOut1 = 0x03;
                                         c.ModeOut1 = 1;
                                     });
    // The mode is decimal in the answer, unlike the command.
    QTest::newRow("DR hex mode") << QByteArray("DR") << bare("PZRTDR,R,01,A,02,0") << F
                                 << after([](TDeviceConfig &c) { c.RouteOut1 = 0x01; });

    // "IIX" is cut to "II". An empty or missing ID replaces the old one with an empty text, so no
    // "ZZ" may be left in the five places.
    QTest::newRow("ID") << QByteArray("ID") << sentence("PZRTID,R,GP,IIX,,A") << S
                        << after([](TDeviceConfig &c) {
                               c.TalkerId[0] = "GP";
                               c.TalkerId[1] = "II";
                               c.TalkerId[2] = "";
                               c.TalkerId[3] = "A";
                               c.TalkerId[4] = ""; // missing field
                           });

    QTest::newRow("SP") << QByteArray("SP") << sentence("PZRTSP,R,0,1,2,3,5") << S
                        << after([](TDeviceConfig &c) {
                               c.BaudIn1 = 0;
                               c.BaudIn2 = 1;
                               c.BaudIn3 = 2;
                               c.BaudIn4Out1 = 3;
                               c.BaudOut2 = 5;
                           });
    // Stored as received; no range check.
    QTest::newRow("SP out of range") << QByteArray("SP") << bare("PZRTSP,R,9,0,0,0,-1") << S
                                     << after([](TDeviceConfig &c) {
                                            // Speeds() would send this -1 as 0, so a value out of
                                            // range does not survive being read and sent back.
                                            c.BaudIn1 = 9;
                                            c.BaudIn2 = c.BaudIn3 = c.BaudIn4Out1 = 0;
                                            c.BaudOut2 = -1;
                                        });

    // With bits 30 and 31 set the value is above the range of a signed 32-bit integer, so it must
    // be read as unsigned.
    QTest::newRow("OP bits 30 31") << QByteArray("OP") << sentence("PZRTOP,R,c0000000") << S
                                   << after([](TDeviceConfig &c) { c.Options = 0xC0000000u; });
    QTest::newRow("OP behind TAG") << QByteArray("OP") << sentence("PZRTOP,R,00104000", Tag) << S
                                   << after([](TDeviceConfig &c) { c.Options = 0x00104000u; });
    // An empty mask fails, where an empty CF time-out stores 0. The old options stay, as a stored
    // 0 would clear each bit.
    QTest::newRow("OP empty") << QByteArray("OP") << sentence("PZRTOP,R,") << F << unchanged;
    QTest::newRow("OP missing") << QByteArray("OP") << bare("PZRTOP,R") << F << unchanged;
    // 0x100000000 cut to 32 bits would be 0; the length limit of ReadHex refuses it before that
    // can happen.
    QTest::newRow("OP nine digits") << QByteArray("OP") << bare("PZRTOP,R,100000000") << F << unchanged;

    QTest::newRow("PR") << QByteArray("PR") << sentence("PZRTPR,R,1,2,3,4,5") << S
                        << after([](TDeviceConfig &c) {
                               c.PrioIn[0] = 1;
                               c.PrioIn[1] = 2;
                               c.PrioIn[2] = 3;
                               c.PrioIn[3] = 4;
                               c.PrioN2K = 5;
                           });
    // The fifth value is missing, so the result is a failure although four inputs are already
    // changed. PrioN2K keeps its 77.
    QTest::newRow("PR four priorities") << QByteArray("PR") << sentence("PZRTPR,R,1,2,3,4") << F
                                        << after([](TDeviceConfig &c) {
                                               c.PrioIn[0] = 1;
                                               c.PrioIn[1] = 2;
                                               c.PrioIn[2] = 3;
                                               c.PrioIn[3] = 4;
                                           });

    QTest::newRow("IN") << QByteArray("IN") << sentence("PZRTIN,R,6,0,1,5") << S
                        << after([](TDeviceConfig &c) {
                               c.ModeIn[0] = 6;
                               c.ModeIn[1] = 0;
                               c.ModeIn[2] = 1;
                               c.ModeIn[3] = 5;
                           });
    // The first field is the bad one, so the three good ones behind it are not stored either.
    QTest::newRow("IN bad first") << QByteArray("IN") << bare("PZRTIN,R,,0,1,5") << F << unchanged;

    QTest::newRow("UI 11 characters") << QByteArray("UI") << sentence("PZRTUI,R,KMX01234567", Tag) << S
                                      << after([](TDeviceConfig &c) { c.TagSource = "KMX01234567"; });
    // One character more than the row above and the name is dropped whole, not cut. The result is
    // still Stored, so it does not tell a caller that TagSource kept its old text.
    QTest::newRow("UI 12 characters") << QByteArray("UI") << sentence("PZRTUI,R,KMX012345678") << S << unchanged;
    QTest::newRow("UI empty") << QByteArray("UI") << sentence("PZRTUI,R,") << S
                              << after([](TDeviceConfig &c) { c.TagSource.clear(); });
    QTest::newRow("UI without field 2") << QByteArray("UI") << sentence("PZRTUI,R") << S
                                        << after([](TDeviceConfig &c) { c.TagSource.clear(); });

    QTest::newRow("ND") << QByteArray("ND") << sentence("PZRTND,R,0,1,2,3,4,251") << S
                        << after([](TDeviceConfig &c) {
                               // Each instance equals its own index, so two values stored in
                               // swapped places would show.
                               for (int i = 0; i < 5; ++i)
                                   c.DevInst[i] = i;
                               c.DevInst[gdConv] = 251;
                           });
    QTest::newRow("NF") << QByteArray("NF") << sentence("PZRTNF,R,1,0,33,2,4,5", Tag) << S
                        << after([](TDeviceConfig &c) {
                               // The six values differ from one another for the same reason: a
                               // wrong order cannot pass.
                               const qint32 v[6] = {1, 0, 33, 2, 4, 5};
                               std::copy(std::begin(v), std::end(v), c.DevFunc);
                           });
    // A sign without digits is no number for ReadDecimal. The two values in front of it stay
    // stored.
    QTest::newRow("NF bad third") << QByteArray("NF") << sentence("PZRTNF,R,1,0,-,2,4,5") << F
                                  << after([](TDeviceConfig &c) {
                                         c.DevFunc[0] = 1;
                                         c.DevFunc[1] = 0;
                                     });

    QTest::newRow("NO") << QByteArray("NO") << sentence("PZRTNO,R,C0000100") << S
                        << after([](TDeviceConfig &c) { c.N2KOptions = 0xC0000100u; });
    QTest::newRow("NO not hex") << QByteArray("NO") << sentence("PZRTNO,R,XYZ") << F << unchanged;
}

void TestConfigProto::answers()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, line);
    QFETCH(TAnswerResult, result);
    QFETCH(TDeviceConfig, expected);

    TDeviceConfig c = sentinel();
    // Each row parses into a fresh sentinel record. The result is compared first, and a mismatch
    // ends the row before the fields are looked at.
    QCOMPARE(parsers().value(type)(line, c), result);
    QCOMPARE(dump(c), dump(expected));
}

// Whatever else a report carries, only a field 1 of exactly "R" makes it one.
void TestConfigProto::answersNeedExactlyR()
{
    // Near misses of "R": another letter, lower case, doubled, empty, and the C that the commands
    // carry.
    const QList<QByteArray> notReports = {"X", "r", "RR", "", "C"};
    for (auto it = parsers().cbegin(); it != parsers().cend(); ++it) {
        for (const QByteArray &f1 : notReports) {
            // Six fields of 1 are enough for the longest of these answers and valid as decimal,
            // hex and text, so field 1 is the sole reason left to ignore the line.
            const QByteArray line = sentence("PZRT" + it.key() + ',' + f1 + ",1,1,1,1,1,1");
            TDeviceConfig c = sentinel();
            QCOMPARE(it.value()(line, c), TAnswerResult::Ignored);
            QCOMPARE(dump(c), dump(sentinel()));
        }
        // No line end: no sentence at all.
        TDeviceConfig c = sentinel();
        // Field 1 is a proper R this time; what is lacking is the CR LF.
        QCOMPARE(it.value()("$PZRT" + it.key() + ",R,1,1,1,1,1,1", c), TAnswerResult::Ignored);
        QCOMPARE(dump(c), dump(sentinel()));
    }

    std::array<QString, 6> labels{"a", "b", "c", "d", "e", "f"};
    QCOMPARE(ConfigAnswer::NA(sentence("PZRTNA,X,1,2,3,4,5,6"), labels), TAnswerResult::Ignored);
    QCOMPARE(labels[0], QString("a"));
}

void TestConfigProto::sourceAddresses()
{
    std::array<QString, 6> labels;
    // The old texts show whether a label was replaced: the line has five addresses for six labels,
    // and the last must become empty instead of staying "old".
    labels.fill("old");
    QCOMPARE(ConfigAnswer::NA(sentence("PZRTNA,R,-,12,x,,254", Tag), labels), TAnswerResult::Stored);
    // "-" turns into "n/a". Other texts are taken as they come, even "x", since nothing here is
    // converted to a number.
    const std::array<QString, 6> expected{"n/a", "12", "x", "", "254", ""};
    QCOMPARE(labels, expected);
}

void TestConfigProto::versionAnswer_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("caps");
    QTest::addColumn<int>("word"); // -1: no capability word

    // The serial number stays text: as a number, 001234 would lose its zeros.
    QTest::newRow("A013") << sentence("PZRTVER,2.4.13,Kestrimo-3 WiFi,001234,A013") << "2.4.13"
                          << "Kestrimo-3 WiFi" << "001234" << QByteArray("A013") << 0xA013;
    // Three characters make no capability word, but the field itself is still handed over as
    // received.
    QTest::newRow("A01") << sentence("PZRTVER,2.4,Kestrimo-3,001234,A01", Tag) << "2.4" << "Kestrimo-3"
                         << "001234" << QByteArray("A01") << -1;
    QTest::newRow("A0130") << bare("PZRTVER,3.0,K,1,A0130") << "3.0" << "K" << "1" << QByteArray("A0130") << -1;
    QTest::newRow("no capability field") << bare("PZRTVER,2.3.9,K,1") << "2.3.9" << "K" << "1" << QByteArray()
                                         << -1;
    // Without CR LF nothing is taken over. The fields are otherwise good, and A010 would have
    // given a word.
    QTest::newRow("not a sentence") << QByteArray("$PZRTVER,2.4,K,1,A010") << "" << "" << "" << QByteArray()
                                    << -1;
}

void TestConfigProto::versionAnswer()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, version);
    QFETCH(QString, name);
    QFETCH(QString, serial);
    QFETCH(QByteArray, caps);
    QFETCH(int, word);

    const TVersionAnswer v = ParseVersionAnswer(line);
    QCOMPARE(v.FirmwareVersion, version);
    QCOMPARE(v.DeviceName, name);
    QCOMPARE(v.SerialNumber, serial);
    QCOMPARE(v.Capabilities, caps);
    quint32 w = 0;
    // The size is tested because ReadHex alone takes one to eight digits: "A01" would pass as
    // 0x0A01 and "A0130" as 0xA0130.
    const bool hasWord = v.Capabilities.size() == 4 && ReadHex(v.Capabilities, w);
    QCOMPARE(hasWord ? int(w) : -1, word);
}

void TestConfigProto::listTexts()
{
    // Order counts as much as wording in these lists, because constants and codes index them. The
    // sizes come first: a failed QCOMPARE leaves the test before an index could run past the end.
    QCOMPARE(PortSpeedTexts.size(), 5);
    QCOMPARE(Out2SpeedTexts.size(), 6);
    // The first five entries agree, so an index from 0 to 4 means the same speed in both lists.
    QCOMPARE(Out2SpeedTexts.mid(0, 5), PortSpeedTexts);
    QCOMPARE(Out2SpeedTexts.last(), QString("115200"));
    // The position is not the number of seconds: index 3 is "5 sec." and index 5 is "30 sec.".
    QCOMPARE(PrioTimeoutTexts, QStringList({"1 sec.", "2 sec.", "3 sec.", "5 sec.", "10 sec.", "30 sec."}));
    QCOMPARE(PriorityTexts, QStringList({"--", "1", "2", "3", "4", "5"}));
    QCOMPARE(HostDataModeTexts, QStringList({"No", "Yes", "Override"}));
    QCOMPARE(InputModeTexts.size(), 7);
    QCOMPARE(InputModeTexts[2], QString("NMEA (CR/LF)"));
    QCOMPARE(InputModeTexts[InputModePlainText], QString("Plain Text"));
    QCOMPARE(InputModeTexts[InputModeSeaTalk], QString("SeaTalk"));
    QCOMPARE(HostSpeedTexts.size(), 10);
    QCOMPARE(HostSpeedTexts[3], QString("38400"));
    QCOMPARE(HostSpeedTexts[8], QString("921600"));
    // Automatic is the last of the ten entries, index 9, the number the host speed command sends
    // for it.
    QCOMPARE(HostSpeedTexts[HostSpeedAutomatic], QString("Automatic"));
    QCOMPARE(DeviceFunctionTexts.size(), 34);
    QCOMPARE(DeviceFunctionTexts[0], QString("NMEA 0183 Gateway"));
    QCOMPARE(DeviceFunctionTexts[9], QString("ECDIS ( < V2)"));
    QCOMPARE(DeviceFunctionTexts[15], QString("Ownship Attitude"));
    QCOMPARE(DeviceFunctionTexts[33], QString("Wind/Pressure/Humidity"));
    QCOMPARE(ModeFilterTexts, QStringList({"Default Route", "Block"}));
}

void TestConfigProto::optionBitTables()
{
    // Ordered by bit, each bit and control once; the general table covers 2..20, the other masks
    // bits 0..9 without the radio pair's bit 8, and 30, 31.
    auto bits = [](const auto &table) {
        // The bits go into a list, which keeps table order and repeats, and the control names into
        // a set, which drops repeats. A name used twice makes the set smaller than the table.
        QList<int> b;
        QSet<QByteArray> names;
        for (const TOptionBit &o : table) {
            b << o.Bit;
            names.insert(o.Control);
        }
        return std::make_pair(b, names.size());
    };
    const auto [general, generalNames] = bits(GeneralOptionBits);
    QList<int> expectedGeneral;
    for (int b = 2; b <= 20; ++b)
        expectedGeneral << b;
    // Comparing whole lists checks order, gaps and repeats at once against the 19 bits from 2 to
    // 20.
    QCOMPARE(general, expectedGeneral);
    QCOMPARE(generalNames, int(GeneralOptionBits.size()));

    const auto [n2k, n2kNames] = bits(N2KOptionBits);
    QCOMPARE(n2k, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 9, 30, 31}));
    QCOMPARE(n2kNames, int(N2KOptionBits.size()));

    // Looks a row up by its bit and joins control and caption, so that one comparison checks both.
    // A bit that is not in the table gives an empty text, which matches none of the expected ones.
    auto caption = [](const auto &table, int bit) {
        for (const TOptionBit &o : table)
            if (o.Bit == bit)
                return QByteArray(o.Control) + '|' + o.Caption;
        return QByteArray();
    };
    // The two blanks before the parenthesis belong to the caption and are compared too.
    QCOMPARE(caption(GeneralOptionBits, 6), QByteArray("chbRevHdng|Reverse Heading  (HDM/HDG/HDT)"));
    QCOMPARE(caption(GeneralOptionBits, 5), QByteArray("chbHDGConv|Heading Magnetic <--> True (HDG/HDM <--> HDT)"));
    // Looking up by constant ties OptChanTAG, and OptModbus below, to their rows: renumbering
    // either one alone fails here.
    QCOMPARE(caption(GeneralOptionBits, OptChanTAG), QByteArray("chbChanTAG|TAG Blocks"));
    QCOMPARE(caption(GeneralOptionBits, OptModbus), QByteArray("chbModbus|Modbus"));
    QCOMPARE(caption(N2KOptionBits, 7), QByteArray("chbTxZDA|ZDA/PGN 126992"));
    QCOMPARE(caption(N2KOptionBits, 30), QByteArray("chbConvUnknownPGNs|From unknown PGN's"));
    QCOMPARE(caption(N2KOptionBits, 31), QByteArray("chbConvAllPGNs|From all PGN's"));
}

// The class is declared in this .cpp file, so the moc output is included below, where the full
// class is already known.
QTEST_GUILESS_MAIN(TestConfigProto)
#include "tst_configproto.moc"
