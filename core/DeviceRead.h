#pragma once

#include "core/ConfigSentences.h"
#include "core/Session.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the device session's own read has gathered: the device's identity and configuration,
// the answers whose fields did not convert, and which groups came.
class TDeviceRead {
public:
    // Identification begins: nothing is known of the device yet.
    void Clear();
    void SetIdentity(const TDeviceIdentity &identity) { FSnapshot.Identity = identity; }
    // The configuration query goes out: the identity stays, the rest is read anew.
    void Restart();
    // One configuration answer: the problem's text when its fields did not convert (what was
    // read before it stays), empty otherwise.
    QString Take(int type, const QByteArray &line);

    const TDeviceSnapshot &Snapshot() const { return FSnapshot; }
    QStringList Problems() const { return FProblems; }
    QList<TRowCut> Cuts() const { return FCuts; }
    // The last read brought every group, and nothing in it failed to convert.
    bool Whole() const { return FTally.Whole(); }

private:
    TDeviceSnapshot FSnapshot;
    QStringList FProblems;
    QList<TRowCut> FCuts;
    TReadTally FTally;
};
