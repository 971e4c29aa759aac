/*
 * Helpers with which the network dialogs keep the user informed while they wait for a module: a
 * wait cursor, a stepped progress window, a pause that still paints, and greyed controls; beside
 * them a clickable label.
 */
#include "ui/tools/ToolWindows.h"

#include "core/Pause.h"
#include "ui/tools/ProgressForm.h"

#include <QApplication>
#include <QLayout>
#include <QProgressBar>
#include <QMouseEvent>

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

void ProgressWait(TProgress *progress, const QString &caption, const QString &task, int first, int maximum,
                  const std::function<bool(int)> &step)
{
    if (progress) {
        progress->Bar->setMinimumWidth(300);
        progress->setWindowTitle(caption);
        progress->SetTask(task);
        progress->SetRange(0, maximum);
        progress->SetPosition(0);
        progress->show();
        progress->raise(); // above the dialog that waits for the module
    }
    // Both ends are included: 0 to 20 makes 21 steps. User input is handled between steps too, so
    // a dialog that waits here must refuse to close meanwhile.
    for (int i = first; i <= maximum; ++i) {
        if (progress)
            progress->SetPosition(i);
        QCoreApplication::processEvents();
        if (step(i))
            break;
    }
    if (progress)
        progress->hide();
}

void PausePainted(int ms)
{
    constexpr int Slice = 25;
    for (int done = 0; done < ms; done += Slice) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The last slice is cut to fit: 60 ms runs as 25, 25 and 10.
        Pause(qMin(Slice, ms - done));
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void GreyControls(QWidget *dialog, bool grey)
{
    // Only what was usable before the wait comes back.
    const char *greyedFlag = "greyedForWait";
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        // A child of a disabled parent already reports itself disabled and gets no flag; enabling
        // the parent brings it back.
        if (grey && w->isEnabled() && !w->testAttribute(Qt::WA_Disabled)) {
            w->setProperty(greyedFlag, true);
            w->setEnabled(false);
        } else if (!grey && w->property(greyedFlag).toBool()) {
            w->setProperty(greyedFlag, QVariant());
            w->setEnabled(true);
        }
    }
}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// The release before it has already emitted clicked(), so a double click brings both signals.
void TClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
