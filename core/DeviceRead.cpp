/*
 * Gathers what one device read delivers. Restart opens the read, then Take applies each answer to
 * the snapshot, tallies its result, notes shortened table rows and turns a failed conversion into
 * a text that is both kept and returned.
 */
#include "core/DeviceRead.h"

#include "core/Nmeadefs.h"
#include "core/TableSentences.h"

void TDeviceRead::Clear()
{
    FSnapshot = {};
    FProblems.clear();
    FCuts.clear();
}

void TDeviceRead::Restart()
{
    // Clear wipes the whole snapshot, so the identity is copied out first.
    const TDeviceIdentity identity = FSnapshot.Identity;
    Clear();
    FSnapshot.Identity = identity;
    FTally.Reset();
}

QString TDeviceRead::Take(int type, const QByteArray &line)
{
    const TDeviceTables &t = FSnapshot.Tables;
    // Every type but stFL and stMB counts the MOB rows; the type test below keeps that from
    // mattering.
    const auto rows = [&] { return type == stFL ? t.Routes.size() : type == stMB ? t.Modbus.size() : t.Mob.size(); };
    const qsizetype before = rows();
    const TAnswerResult result = ApplyConfigAnswer(type, line, FSnapshot);
    FTally.Note(type, result);
    // Only a row the table took can have been cut.
    if ((type == stFL || type == stMB || type == stMOB) && rows() > before) {
        const QStringList cuts = type == stFL ? TableAnswer::FLCuts(line)
            : type == stMB                    ? TableAnswer::MBCuts(line)
                                              : TableAnswer::MOBCuts(line);
        if (!cuts.isEmpty())
            FCuts << TRowCut{type, int(before), cuts};
    }
    if (result != TAnswerResult::ConversionFailed)
        return {};
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    FProblems << QStringLiteral("Error in received parameter:\r") + QString::fromLatin1(text);
    return FProblems.last();
}
