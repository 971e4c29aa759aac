#pragma once

#include "ui/UiServices.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

// Records every message the program shows and answers its questions and file dialogs from
// scripted queues, so that no test ever waits on a modal window.
class TRecordingUi : public TUiServices {
public:
    struct Message {
        QString Kind; // "message", "warning", "error", "question", "open", "save"
        QString Text;
        QString Caption;
    };

    void ShowMessage(const QString &text) override { Record("message", text, {}); }
    void Warning(const QString &text, const QString &caption) override
    {
        Record("warning", text, caption);
    }
    void Error(const QString &text) override { Record("error", text, {}); }
    bool AskYesNo(const QString &text, const QString &caption) override
    {
        Record("question", text, caption);
        // What happens while a real question box waits for the user.
        if (WhileAsking)
            WhileAsking();
        return Answers.isEmpty() ? false : Answers.dequeue();
    }
    QString OpenFileName(const QString &filter, int filterIndex, const QString &) override
    {
        Record("open", filter, QString::number(filterIndex));
        return FileNames.isEmpty() ? QString() : FileNames.dequeue();
    }
    QString SaveFileName(const QString &filter, int filterIndex, const QString &) override
    {
        Record("save", filter, QString::number(filterIndex));
        return FileNames.isEmpty() ? QString() : FileNames.dequeue();
    }

    // Texts of the shown messages of any kind but file dialogs, in order.
    QStringList Texts() const
    {
        QStringList t;
        for (const Message &m : Messages)
            if (m.Kind != QLatin1String("open") && m.Kind != QLatin1String("save"))
                t << m.Text;
        return t;
    }
    void Clear() { Messages.clear(); }

    QList<Message> Messages;
    QQueue<bool> Answers;       // for AskYesNo; No when empty
    QQueue<QString> FileNames;  // for the file dialogs; cancel when empty
    std::function<void()> WhileAsking; // run inside every question, before it is answered

private:
    void Record(const char *kind, const QString &text, const QString &caption)
    {
        Messages.append({QLatin1String(kind), text, caption});
    }
};
