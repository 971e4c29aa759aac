#pragma once

#include <QString>
#include <QtGlobal>

// The exchange running with the device (0 none, 1 speed search ... 9 restart wait) and its
// time-out, for whoever starts or watches an exchange without owning the state machine.
class ICommandStates {
public:
    virtual quint8 State() const = 0;
    virtual void ForceState(quint8 state) = 0;
    // The time-out of the exchange just started; message is what the user reads when it runs out.
    virtual void StartTimeOut(const QString &message) = 0;
    virtual void StopTimeOut() = 0;

protected:
    ~ICommandStates() = default;
};
