#include "ui/tools/ToolWindows.h"

#include "core/Pause.h"
#include "ui/tools/ProgressForm.h"

#include <QApplication>
#include <QLayout>
#include <QProgressBar>
#include <QMouseEvent>

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

void ProgressWait(TProgress *progress, const QString &caption, int first, int maximum,
                  const std::function<bool(int)> &step)
{
    if (progress) {
        // With an empty task text the window would shrink to its bar's smallest width.
        progress->Bar->setMinimumWidth(300);
        progress->setWindowTitle(caption);
        progress->SetTask(QString());
        progress->SetRange(0, maximum);
        progress->SetPosition(0);
        progress->show();
        progress->raise(); // above the dialog that waits for the module
    }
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

void ShowControls(QWidget *dialog, bool visible)
{
    // The dialog keeps its size while its controls are away, as an empty frame behind the
    // progress window, instead of shrinking to nothing.
    if (QLayout *layout = dialog->layout()) {
        if (!visible) {
            layout->setSizeConstraint(QLayout::SetNoConstraint);
            dialog->setFixedSize(dialog->size());
        }
    }
    // Only what was there before the wait comes back.
    const char *hiddenFlag = "hiddenForWait";
    for (QWidget *w : dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!visible && !w->isHidden()) {
            w->setProperty(hiddenFlag, true);
            w->hide();
        } else if (visible && w->property(hiddenFlag).toBool()) {
            w->setProperty(hiddenFlag, QVariant());
            w->show();
        }
    }
    if (visible) {
        if (QLayout *layout = dialog->layout()) {
            dialog->setMinimumSize(0, 0);
            dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            layout->setSizeConstraint(QLayout::SetFixedSize);
        }
    }
}

void TClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
