#include "core/AnswerTable.h"

void TAnswerTable::AddLineSink(THandler handler)
{
    FSinks.push_back(std::move(handler));
}

void TAnswerTable::OnReport(int type, THandler handler)
{
    if (Known(type))
        FReports[size_t(type)].push_back(std::move(handler));
}

void TAnswerTable::OnAnswer(int type, TAnswerHandler handler)
{
    if (Known(type))
        FAnswers[size_t(type)] = std::move(handler);
}

bool TAnswerTable::HasAnswer(int type) const
{
    return Known(type) && FAnswers[size_t(type)];
}

void TAnswerTable::DispatchToSinks(const TReceivedLine &rx) const
{
    for (size_t i = 0; i < FSinks.size(); ++i)
        FSinks[i](rx);
}

void TAnswerTable::Dispatch(const TReceivedLine &rx) const
{
    // By index: a handler may show a modal message, during which another drain dispatches and
    // someone may register; an iterator would not survive that.
    for (size_t i = 0; i < FSinks.size(); ++i)
        FSinks[i](rx);
    if (!Known(rx.Type))
        return;
    const auto &reports = FReports[size_t(rx.Type)];
    for (size_t i = 0; i < reports.size(); ++i)
        reports[i](rx);
}

TAnswerResult TAnswerTable::Answer(const TReceivedLine &rx) const
{
    if (!HasAnswer(rx.Type))
        return TAnswerResult::Ignored;
    // A copy: the handler may replace itself.
    const TAnswerHandler handler = FAnswers[size_t(rx.Type)];
    return handler(rx);
}
