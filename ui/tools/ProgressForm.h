#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The one progress window of the program (firmware update, network tools). Callers set its
// caption, task text, bar range and position, and show and hide it. The user cannot close it;
// it stays in front of its owner until it is hidden. A Cancel button is offered only by callers
// that can stop what they are doing (SetCancelVisible).
class TProgress : public QDialog {
    Q_OBJECT
public:
    explicit TProgress(QWidget *parent = nullptr);

    void SetTask(const QString &text);
    void SetRange(int minimum, int maximum);
    void SetPosition(int position);

    // Cancel is hidden until a caller offers it, for one showing: hiding the window withdraws it.
    // A click raises CancelRequested() and emits cancelClicked(). Showing the window clears an
    // earlier request.
    void SetCancelVisible(bool visible);
    bool CancelRequested() const { return FCancelRequested; }
    void ClearCancel() { FCancelRequested = false; }

    // Activation lost while showing: take it back, unless a modal window (a message box) took it.
    void FormDeactivate();

    QLabel *lblTask = nullptr;
    QProgressBar *Bar = nullptr;
    QPushButton *btnCancel = nullptr;

signals:
    void cancelClicked();

public slots:
    // Escape and the window manager's close do nothing: the caller hides the window.
    void reject() override {}

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool FCancelRequested = false;
};
