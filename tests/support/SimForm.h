#pragma once

#include "FormFixture.h"
#include "RecordingUi.h"

#include "sim/KestrimoSim.h"
#include "ui/MainForm.h"

#include <QTest>

#include <functional>

// The main window on the simulator over loopback TCP, after a whole configuration read, with
// its messages recorded and its questions answered from a script.
struct TSimForm {
    TSimForm() { form.CreateOtherWindows(); }
    bool Connect()
    {
        const quint16 port = sim.startTcp(0);
        if (!port)
            return false;
        ConnectNetwork(form, 2, port);
        return form.Connection->ChannelOpen()
            && QTest::qWaitFor([this] { return form.Connection->CommandState == 0 && form.ConfigTabs->ControlsEnabled; }, 10000);
    }
    // Drains the receive queue at once instead of waiting for the drain timer.
    bool WaitFor(const std::function<bool()> &done, int ms = 10000)
    {
        return QTest::qWaitFor([&] {
            form.Connection->NmeaReadTimerTimer();
            return done();
        }, ms);
    }
    TRecordingUi ui;
    KestrimoSim sim;
    TMainForm form{&ui};
};
