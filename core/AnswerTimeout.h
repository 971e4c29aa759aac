#pragma once

#include <QElapsedTimer>
#include <QString>

class QTimer;

// The time-out of the running exchange and the text it reports: one wait for the first answer
// and, once the device has started answering, the whole limit from the query on. It runs the
// session's TimeOutTimer; what happens when it runs out is the session's business.
class TAnswerTimeout {
public:
    // answerMs is the session's AnswerTimeout, read at each start.
    TAnswerTimeout(QTimer &timer, const int &answerMs) : FTimer(timer), FAnswerMs(answerMs) {}

    // The time-out of an exchange whose state the owner set itself: AnswerTimeout, then message.
    void StartTimeOut(const QString &message);
    void StopTimeOut();
    // firstMs for the first answer, totalMs (from now) once any sentence has come; 0 waits
    // without end.
    void Arm(const QString &message, int firstMs, int totalMs);
    // A sentence came: from now on the whole limit counts.
    void NoteAnswer() { FAnswered = true; }
    // The first wait ran out: true when the device has answered and the rest of the limit now
    // runs, false when the exchange has timed out.
    bool Extend();

    // The text that a time-out of the running exchange reports.
    QString PendingTimeoutMessage() const { return FPendingMessage; }
    QString &PendingTimeoutMessageRef() { return FPendingMessage; }

private:
    QTimer &FTimer;
    const int &FAnswerMs;
    QString FPendingMessage;
    int FFirstMs = 0;
    int FTotalMs = 0;
    bool FAnswered = false;
    QElapsedTimer FSince;
};
