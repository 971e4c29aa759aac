#pragma once

#include "LoopbackDevice.h"
#include "RecordingUi.h"

#include "core/MainForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Connects a main window over loopback TCP to a bare device and waits until the connection is
// up and the version query has arrived. Returns false when the channel did not open.
inline bool ConnectToLoopback(TMainForm &form, TLoopbackDevice &device)
{
    form.cbPort->setCurrentIndex(2);
    form.edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    form.edtMuxPort->setText(QString::number(device.Port()));
    form.btnConnectClick();
    if (!form.ChannelOpen())
        return false;
    return QTest::qWaitFor([&] { return !device.Lines.isEmpty(); }, 5000);
}
