#pragma once

#include <QLabel>
#include <QString>

#include <functional>

class TProgress;
class QWidget;

// The hourglass for as long as the object lives, whichever way the block is left.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// The network tools' wait for a restarting module: the progress window with caption and an empty
// task over 0..maximum, step(i) for i = first..maximum with the window's messages running
// before each step; a step that returns true ends the wait early. No window: the steps alone.
void ProgressWait(TProgress *progress, const QString &caption, int first, int maximum,
                  const std::function<bool(int)> &step);

// Hides or shows the dialog's own controls (not the dialog) while the progress window covers a wait.
void ShowControls(QWidget *dialog, bool visible);

// A label that reports clicks and double clicks, for links and the about box's icon.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
