/*
 * Sends the device its option word from the configuration model and switches TAG blocks back on
 * afterwards while a view filter or a route capture needs them.
 */
#include "core/OptionWord.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"

namespace {
constexpr quint8 RouteCaptureState = 2;
}

// Config and states are kept as references, so both must outlive this object.
TOptionWord::TOptionWord(TSend send, const TDeviceConfig &config, const ICommandStates &states)
    : FSend(std::move(send)), FConfig(config), FStates(states)
{
}

bool TOptionWord::Capturing() const { return FStates.State() == RouteCaptureState; }

bool TOptionWord::TagBlocksNeeded() const { return Capturing() || ViewFilter > 0; }

void TOptionWord::SendOptionWord() { FSend(ConfigCmd::Options(FConfig.Options)); }

void TOptionWord::SendOptionsKeepingTags()
{
    SendOptionWord();
    // The word may have switched TAG blocks off under the view filter or a capture.
    KeepTagBlocks();
}

void TOptionWord::KeepTagBlocks()
{
    // When the model's word already has the bit set, no extra command is needed.
    if (TagBlocksNeeded() && !TestBit(FConfig.Options, OptChanTAG))
        FSend(ConfigCmd::OptionBit(OptChanTAG, 1));
}
