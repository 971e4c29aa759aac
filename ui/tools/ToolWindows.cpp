#include "ui/tools/ToolWindows.h"

#include "core/Pause.h"
#include "ui/tools/ProgressForm.h"

#include <QApplication>
#include <QMouseEvent>

TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

void ProgressWait(TProgress *progress, const QString &caption, int first, int maximum,
                  const std::function<bool(int)> &step)
{
    if (progress) {
        progress->setWindowTitle(caption);
        progress->SetTask(QString());
        progress->SetRange(0, maximum);
        progress->SetPosition(0);
        progress->show();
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
