/*
 * Finds a place on the screen for a tool window so that it hides as little as possible of the main
 * window. PlaceToolWindow() gathers the frames, the screen's room and the menu bar from the live
 * widgets. PlaceBeside() is pure geometry on those rectangles: it first tries spots outside the
 * main window, then a grid of spots over it. Its rectangles must share one coordinate system, here
 * the global one.
 */
#include "ui/traffic/Placement.h"

#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <limits>

QPoint PlaceBeside(const QSize &frame, const QRect &main, const QRect &screen, const QRect &keepClear,
                   const QList<QRect> &avoid, const QRect &menu)
{
    const int w = frame.width(), h = frame.height();
    // QRect::right() is left + width - 1, hence the + 1: a main window at x = 100, 800 wide, has
    // right() 899, and the tool window starts at 900.
    QList<QPoint> beside = {{main.right() + 1, main.top()}};
    for (const QRect &r : avoid)
        if (r.left() > main.right())
            beside.append({main.right() + 1, r.bottom() + 1});
    beside.append({{main.left() - w, main.top()}, {main.left(), main.bottom() + 1}, {main.left(), main.top() - h}});
    auto clear = [&](const QRect &r) {
        if (!screen.contains(r) || r.intersects(keepClear))
            return false;
        for (const QRect &a : avoid)
            if (r.intersects(a))
                return false;
        return true;
    };
    for (const QPoint &p : beside)
        if (clear(QRect(p, frame)) && !QRect(p, frame).intersects(main))
            return p;

    // No room beside it: over the main window, never over keepClear, covering as little as can be.
    const int left = screen.left(), right = qMax(left, screen.right() + 1 - w);
    // bottom, like right above, is the last corner that keeps the frame on the screen. qMax()
    // stops it falling below top when the frame is larger than the screen, as qBound() needs
    // ordered limits.
    const int top = screen.top(), bottom = qMax(top, screen.bottom() + 1 - h);
    const QList<int> xs = {right, qBound(left, keepClear.left() - w, right), qBound(left, keepClear.right() + 1, right),
                           qBound(left, main.left(), right), left};
    const QList<int> ys = {qBound(top, main.top(), bottom), qBound(top, keepClear.bottom() + 1, bottom),
                           qBound(top, keepClear.top() - h, bottom), qBound(top, menu.bottom() + 1, bottom),
                           bottom, top};
    // Stands if each spot below meets keepClear or the menu.
    QPoint best(right, qBound(top, main.top(), bottom));
    qint64 bestCovered = std::numeric_limits<qint64>::max();
    for (int y : ys) {
        for (int x : xs) {
            const QRect r(QPoint(x, y), frame);
            if (r.intersects(keepClear) || r.intersects(menu))
                continue;
            qint64 covered = 0;
            for (const QRect &a : QList<QRect>{main} + avoid) {
                const QRect c = r.intersected(a);
                covered += qint64(c.width()) * c.height();
            }
            // Strictly less, so on a tie the earlier spot wins; the first is at the right, level
            // with the main window.
            if (covered < bestCovered) {
                bestCovered = covered;
                best = r.topLeft();
            }
        }
    }
    return best;
}

void PlaceToolWindow(QWidget *window, QWidget *main, const QRect &keepClear, const QList<QWidget *> &others)
{
    // Before it is first shown a window knows no frame of its own: take the main window's.
    const QMargins frameMargins(main->geometry().left() - main->frameGeometry().left(),
                                main->geometry().top() - main->frameGeometry().top(),
                                main->frameGeometry().right() - main->geometry().right(),
                                main->frameGeometry().bottom() - main->geometry().bottom());
    QSize size = window->isVisible() ? window->frameGeometry().size()
                                     : window->size().grownBy(frameMargins);
    // Until a window has been resized or shown, size() is only a default, so the size is reckoned
    // from the hints.
    if (!window->testAttribute(Qt::WA_Resized))
        size = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize()).grownBy(frameMargins);
    QList<QRect> avoid;
    for (QWidget *other : others)
        if (other && other != window && other->isVisible())
            avoid.append(other->frameGeometry());
    const QScreen *screen = main->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    QRect menu;
    if (auto *form = qobject_cast<QMainWindow *>(main); form && form->menuWidget() && form->menuWidget()->isVisible())
        menu = QRect(form->menuWidget()->mapToGlobal(QPoint(0, 0)), form->menuWidget()->size());
    // For a top-level window move() sets the corner of the frame, not of the contents, which is
    // why the sizes here include the frame.
    window->move(PlaceBeside(size, main->frameGeometry(), room, keepClear, avoid, menu));
}
