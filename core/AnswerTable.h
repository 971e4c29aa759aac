#pragma once

#include "core/ConfigSentences.h"
#include "core/Nmeadefs.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <vector>

// One received line, parsed once for everyone who takes it.
struct TReceivedLine {
    QByteArray Line;     // the whole line, TAG block included
    QByteArray Address;  // field 0
    int Type = stNone;   // sentence type of the address
    int Source = -1;     // TAG source code, -1 without TAG block
    qint64 ArrivedMs = 0;
};

// Who takes a received line: sinks see every line, reports their type in any command state,
// and an answer handler its type when the exchange running expects it. Handlers register once;
// the table knows none of them.
class TAnswerTable {
public:
    static constexpr int TypeCount = stQKPGN + 1;
    using THandler = std::function<void(const TReceivedLine &)>;
    using TAnswerHandler = std::function<TAnswerResult(const TReceivedLine &)>;

    // Every line, in registration order.
    void AddLineSink(THandler handler);
    // This type in any command state; several per type run in registration order.
    void OnReport(int type, THandler handler);
    // One per type; a later registration replaces the earlier one.
    void OnAnswer(int type, TAnswerHandler handler);
    bool HasAnswer(int type) const;

    // The sinks, then the reports of rx.Type.
    void Dispatch(const TReceivedLine &rx) const;
    // The sinks alone: a line that shows and counts but answers nothing (a played recording).
    void DispatchToSinks(const TReceivedLine &rx) const;
    // The answer handler of rx.Type; Ignored when none is registered.
    TAnswerResult Answer(const TReceivedLine &rx) const;

private:
    static bool Known(int type) { return type >= 0 && type < TypeCount; }
    std::vector<THandler> FSinks;
    std::array<std::vector<THandler>, TypeCount> FReports;
    std::array<TAnswerHandler, TypeCount> FAnswers;
};
