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

// The network tools' wait for a restarting module: the progress window with caption and task text
// over 0..maximum, step(i) for i = first..maximum with the window's messages running before each
// step; a step that returns true ends the wait early. No window: the steps alone.
void ProgressWait(TProgress *progress, const QString &caption, const QString &task, int first, int maximum,
                  const std::function<bool(int)> &step);

// A pause of the network tools' waits during which the windows keep being painted (no input is
// taken meanwhile).
void PausePainted(int ms);

// Greys the dialog's own controls (or gives them back) while the progress window covers a wait;
// they stay in view, so the dialog behind the progress window keeps its face.
void GreyControls(QWidget *dialog, bool grey);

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
