#pragma once

#include "core/Pause.h"

#include <QString>
#include <QStringList>

class QWidget;

// Every message box, question and file dialog of the main window goes through this interface,
// so that tests can record the texts and script the answers instead of waiting on a modal window.
class TUiServices {
public:
    virtual ~TUiServices() = default;

    // A plain message with an OK button.
    virtual void ShowMessage(const QString &text) = 0;
    // A warning with an OK button under the given caption.
    virtual void Warning(const QString &text, const QString &caption) = 0;
    // The text of an error that reached the user (an exception's message).
    virtual void Error(const QString &text) = 0;
    // A warning with Yes and No under the given caption; true for Yes.
    virtual bool AskYesNo(const QString &text, const QString &caption) = 0;
    // File dialogs. filter uses the "Text (*.ext)|*.ext|..." form; filterIndex is 1-based.
    // An empty result means the user cancelled.
    virtual QString OpenFileName(const QString &filter, int filterIndex, const QString &defaultExt) = 0;
    virtual QString SaveFileName(const QString &filter, int filterIndex, const QString &defaultExt) = 0;
    // The save dialog with its file name preset.
    virtual QString SaveFileNameAs(const QString &filter, int filterIndex, const QString &defaultExt,
                                   const QString &fileName)
    {
        (void)fileName;
        return SaveFileName(filter, filterIndex, defaultExt);
    }
};

// The program's own: QMessageBox and QFileDialog over the given parent window.
class TWidgetUiServices : public TUiServices {
public:
    explicit TWidgetUiServices(QWidget *parent) : FParent(parent) {}
    void ShowMessage(const QString &text) override;
    void Warning(const QString &text, const QString &caption) override;
    void Error(const QString &text) override;
    bool AskYesNo(const QString &text, const QString &caption) override;
    QString OpenFileName(const QString &filter, int filterIndex, const QString &defaultExt) override;
    QString SaveFileName(const QString &filter, int filterIndex, const QString &defaultExt) override;
    QString SaveFileNameAs(const QString &filter, int filterIndex, const QString &defaultExt,
                           const QString &fileName) override;

private:
    QWidget *FParent;
};

// "Text (*.ext)|*.ext|Other (*.x)|*.x" -> the list of Qt name filters "Text (*.ext)", "Other (*.x)".
QStringList NameFiltersOf(const QString &filter);


// The general error report for errors that escape an event handler; the main window points it
// at its own message services.
void ShowGeneralError(const QString &text);
void SetGeneralErrorHandler(TUiServices *ui);
