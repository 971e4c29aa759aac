#include "sim/SimN2K.h"

#include "core/Nmea.h"
#include "sim/SimSentences.h"

namespace {

QByteArray hex(quint64 v, int width) { return QByteArray::number(v, 16).toUpper().rightJustified(width, '0'); }

} // namespace

// Real NAMEs and product records, from tests/fixtures/n2k/simulated-bus.txt: two Raymarine i70
// displays, a Raymarine iTC-5 converter, an Airmar depth sounder and a Furuno radiotelephone. The
// last two never answer a product information request, as some devices do not. The Airmar claimed
// 35 where it was recorded; here that is the multiplexer's own gateway address, so it sits at 12.
SimN2KBus::SimN2KBus()
{
    Devices = {
        {2, 0xC0A0961EE76B7207ull, QStringLiteral("E22172"), QStringLiteral("0750087"), true},
        {5, 0xC0A0961EE770F2BDull, QStringLiteral("E22172"), QStringLiteral("1110717"), true},
        {7, 0xC08CBE07E7E00B16ull, QString(), QString(), false},
        {12, 0xC078820010E4E819ull, QString(), QString(), false},
        {105, 0xC0A0BE20E76AFCD8ull, QStringLiteral("E70010"), QStringLiteral("0720088"), true},
    };
}

void SimN2KBus::FillSynthetic(int n)
{
    Devices.clear();
    for (int a = 0; a < n && a < 252; ++a) {
        // Unique number a, manufacturer 229, instance a, function 145, class 60, marine, self-configurable.
        const quint64 name = quint64(a) | (quint64(229) << 21) | (quint64(a & 0xFF) << 32) | (quint64(145) << 40)
            | (quint64(60) << 49) | (quint64(4) << 60) | (quint64(1) << 63);
        Devices.append({quint8(a), name, QStringLiteral("GPS %1").arg(a), QStringLiteral("S%1").arg(a, 6, 10, QChar('0')),
                        true});
    }
}

int SimN2KBus::AnswerDelayMs(QByteArrayView line) const
{
    return FieldOf(line, 1) == "126996" ? ProductInfoDelayMs : 0;
}

QByteArray SimN2KBus::Answer(QByteArrayView line) const
{
    bool ok1 = false, ok2 = false;
    const uint pgn = FieldOf(line, 1).toUInt(&ok1);
    const uint destination = FieldOf(line, 2).toUInt(&ok2);
    if (!ok1 || !ok2)
        return {};
    const QByteArray ghost = UnrequestedReports ? SimSentence("PZRTNP,GHOST,000000,255") : QByteArray();
    QByteArray out;
    for (const SimN2KDevice &d : Devices) {
        if (destination != 255 && destination != d.Address)
            continue;
        if (pgn == 60928) {
            // PGN field, then priority 6 and the source address, then the NAME.
            out += SimSentence("QKPGN,00EEFF,06" + hex(d.Address, 2) + ',' + hex(d.Name, 16));
        } else if (pgn == 126996 && d.AnswersProductInfo) {
            const QByteArray report = SimSentence("PZRTNP," + d.ModelId.toLatin1() + ',' + d.SerialCode.toLatin1()
                                                  + ',' + QByteArray::number(d.Address));
            out += report + (UnrequestedReports ? report + ghost : QByteArray());
        }
    }
    if (pgn == 60928)
        out += ghost;
    return out;
}
