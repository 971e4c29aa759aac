#include "core/DeviceRead.h"

void TDeviceRead::Clear()
{
    FSnapshot = {};
    FProblems.clear();
}

void TDeviceRead::Restart()
{
    const TDeviceIdentity identity = FSnapshot.Identity;
    Clear();
    FSnapshot.Identity = identity;
    FTally.Reset();
}

QString TDeviceRead::Take(int type, const QByteArray &line)
{
    const TAnswerResult result = ApplyConfigAnswer(type, line, FSnapshot);
    FTally.Note(type, result);
    if (result != TAnswerResult::ConversionFailed)
        return {};
    QByteArray text = line;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    FProblems << QStringLiteral("Error in received parameter:\r") + QString::fromLatin1(text);
    return FProblems.last();
}
