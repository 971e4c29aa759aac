// The round-trip property over random device states: whatever a device holds, a backup with
// qvl-cli and a restore into another device give that device the same configuration and tables.
// QVL_ROUNDTRIP_SEED and QVL_ROUNDTRIP_STATES replay or widen a run (bench_roundtrip runs thousands).
#include "RoundTrip.h"

#include "core/Pause.h"

#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

class TestRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The device here takes commands as fast as they come.
        SetPauseScale(0);
    }
    void cliBackupRestore();
};

void TestRoundTrip::cliBackupRestore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TCliRoundTrip trip(dir.path());
    QVERIFY(trip.Ready());
    const quint32 first = qEnvironmentVariableIsSet("QVL_ROUNDTRIP_SEED")
                              ? quint32(qEnvironmentVariableIntValue("QVL_ROUNDTRIP_SEED")) : 20261225u;
    const int states = qEnvironmentVariableIsSet("QVL_ROUNDTRIP_STATES")
                           ? qEnvironmentVariableIntValue("QVL_ROUNDTRIP_STATES") : 100;
    for (int i = 0; i < states; ++i) {
        const QString failure = trip.Run(first + quint32(i));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
