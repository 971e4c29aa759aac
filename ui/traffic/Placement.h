#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a tool window of the given frame size goes: beside the main window (right, left, below,
// above; on the right also below other tool windows there) where the screen has room and it
// covers nothing in avoid. Without such room it goes where it covers least of the main window
// without covering keepClear (the monitor's View Options) or menu (the main window's menu bar, which
// a window that stays on top would otherwise put out of reach), within the screen.
QPoint PlaceBeside(const QSize &frame, const QRect &main, const QRect &screen, const QRect &keepClear,
                   const QList<QRect> &avoid = {}, const QRect &menu = {});

// Moves window there: beside main, clear of keepClear (global coordinates) and of the visible
// windows in others.
void PlaceToolWindow(QWidget *window, QWidget *main, const QRect &keepClear, const QList<QWidget *> &others = {});
