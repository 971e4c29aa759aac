#pragma once

#include "LoopbackDevice.h"
#include "RecordingUi.h"

#include "core/Comms.h"
#include "ui/MainForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTest>

// Presses Connect with a network port choice (0 "UDP All", 1 "UDP", 2 "TCP") to 127.0.0.1.
inline void ConnectNetwork(TMainForm &form, int choice, quint16 port)
{
    form.Connection->cbPort->setCurrentIndex(choice);
    form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    form.Connection->edtMuxPort->setText(QString::number(port));
    form.Connection->btnConnectClick();
}

// Keeps the window from draining the queue by itself, as when it is busy elsewhere: the
// channel's word that lines arrived no longer reaches it. Tests then drain by calling
// NmeaReadTimerTimer.
inline void HoldDrains(TMainForm &form)
{
    form.Connection->NmeaReadTimer->stop();
    QObject::disconnect(form.Connection->Comm.get(), &TComm::LinesQueued, form.Connection, nullptr);
}

// Connects a main window over loopback TCP to a bare device and waits until the connection is
// up and the version query has arrived. Returns false when the channel did not open.
inline bool ConnectToLoopback(TMainForm &form, TLoopbackDevice &device)
{
    ConnectNetwork(form, 2, device.Port());
    if (!form.Connection->ChannelOpen())
        return false;
    return QTest::qWaitFor([&] { return !device.Lines.isEmpty(); }, 5000);
}

// The device sends bytes; true once the window's channel has taken a line more than before
// (queued, not yet drained).
inline bool DeviceSends(TMainForm &form, TLoopbackDevice &device, const QByteArray &bytes)
{
    const quint64 before = form.Connection->Comm->ReceivedLines();
    device.Send(bytes);
    return QTest::qWaitFor([&] { return form.Connection->Comm->ReceivedLines() > before; }, 5000);
}
