#pragma once

#include "FormFixture.h"

#include "ui/MainForm.h"

#include <QProcess>
#include <QTest>

// Starts the simulator as scripts/run --demo does, on a free TCP port of 127.0.0.1; the port,
// or 0 when it did not start.
inline quint16 StartDemoSim(QProcess &sim)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(QVL_SIM_BINARY), {"--demo", "--tcp", "0", "--bind", "127.0.0.1"});
    if (!sim.waitForStarted(5000))
        return 0;
    QString first;
    const bool said = QTest::qWaitFor([&] {
        if (!sim.canReadLine())
            sim.waitForReadyRead(50);
        if (sim.canReadLine())
            first = QString::fromLatin1(sim.readLine()).trimmed();
        return !first.isEmpty();
    }, 5000);
    return said && first.startsWith(QLatin1String("TCP ")) ? quint16(first.mid(4).toUInt()) : 0;
}

// The window connected over TCP to a fresh demo simulator and its configuration read; false when
// either did not come up.
inline bool ConnectToDemo(TMainForm &form, QProcess &sim)
{
    const quint16 port = StartDemoSim(sim);
    if (port == 0)
        return false;
    form.CreateOtherWindows();
    ConnectNetwork(form, 2, port);
    return form.Connection->ChannelOpen()
        && QTest::qWaitFor([&] { return form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled; },
                           10000);
}
