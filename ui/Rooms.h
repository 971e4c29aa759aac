#pragma once

// The small interfaces by which the window's parts name what they need of each other.

#include "core/CommandStates.h"
#include "core/ConfigSentences.h"

#include <QByteArray>
#include <QString>

class QLabel;
class TComm;

// The one send path: logs, frames and sends; false when nothing went out.
class ILineSender {
public:
    virtual bool SendSentence(const QByteArray &text) = 0;

protected:
    ~ILineSender() = default;
};

// What the frame shows for everyone.
class IWindowFace {
public:
    virtual void UpdateWindow() = 0;
    virtual void EnableConfigControls(bool enable) = 0;
    virtual QLabel *StatusPanel(int index) const = 0;

protected:
    ~IWindowFace() = default;
};

// One answer of a configuration read: counted for the read's tally, a failed one told.
class IAnswerTally {
public:
    virtual void TakeAnswer(int type, const QByteArray &line, TAnswerResult result) = 0;

protected:
    ~IAnswerTally() = default;
};

// The open channel, as far as others need to know it.
class IChannelInfo {
public:
    virtual bool ChannelOpen() const = 0;
    virtual QString ChannelTag() const = 0;
    // The port choice of the open channel; -1 when none is open.
    virtual int PortChoice() const = 0;
    virtual TComm *Channel() const = 0;

protected:
    ~IChannelInfo() = default;
};

// The connection's host fields and its closing, for the network module's tools.
class IHostControls {
public:
    virtual QString HostAddress() const = 0;
    virtual void SetHostAddress(const QString &address) = 0;
    virtual void SetHostPort(const QString &port) = 0;
    // The port list's choice (1 UDP, 2 TCP ...).
    virtual void SetPortChoice(int choice) = 0;
    // What Disconnect does (the option word back, closed face).
    virtual void CloseChannel() = 0;
    // Closes the device's channel without the rest of Disconnect.
    virtual void CloseDevice() = 0;

protected:
    ~IHostControls() = default;
};
