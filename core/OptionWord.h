#pragma once

#include "core/CommandStates.h"
#include "core/DeviceConfig.h"

#include <QByteArray>

#include <functional>

// The TAG-block option bit is shared: the view filter and a route capture both read TAG blocks,
// so the device keeps them on while either runs, and the whole option word, as the model holds
// it, goes back only when neither does. Disconnect and close give it back too.
class TOptionWord {
public:
    using TSend = std::function<bool(const QByteArray &)>;
    TOptionWord(TSend send, const TDeviceConfig &config, const ICommandStates &states);

    // The monitor shows only this input (1 to 4; 5 conversions and NMEA 2000); 0 all.
    qint32 ViewFilter = 0;
    // A route capture runs.
    bool Capturing() const;
    bool TagBlocksNeeded() const;
    // The whole option word as the model holds it.
    void SendOptionWord();
    // The option word, with TAG blocks switched on again while they are needed.
    void SendOptionsKeepingTags();
    // After something else sent an option word: TAG blocks on again while they are needed.
    void KeepTagBlocks();

private:
    TSend FSend;
    const TDeviceConfig &FConfig;
    const ICommandStates &FStates;
};
