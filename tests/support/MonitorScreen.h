#pragma once

#include "ui/MainForm.h"
#include "ui/MonitorView.h"

#include <QImage>
#include <QScreen>

// What the window shows of the monitor equals a fresh paint of it: the rows moved as pixels
// and the rows painted anew fit together.
inline bool screenMatchesFreshPaint(TMainForm &form)
{
    QWidget *viewport = form.Monitor->RXData->viewport();
    const QPoint at = viewport->mapTo(&form, QPoint(0, 0));
    const QImage shown = form.screen()
                             ->grabWindow(form.winId(), at.x(), at.y(), viewport->width(),
                                          viewport->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == fresh;
}
