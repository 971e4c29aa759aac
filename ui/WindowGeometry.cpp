#include "ui/WindowGeometry.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

namespace {

QSettings settingsKey()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                     QStringLiteral("QVLConfig-3"));
}

// Cut to area (never below minimum unless the area is smaller still) and moved into it.
QRect fitInto(QRect r, const QSize &minimum, const QRect &area)
{
    r.setSize(r.size().expandedTo(minimum).boundedTo(area.size()));
    r.moveLeft(qBound(area.left(), r.left(), area.left() + area.width() - r.width()));
    r.moveTop(qBound(area.top(), r.top(), area.top() + area.height() - r.height()));
    return r;
}

QMargins frameMargins(const QWidget *w)
{
    if (!w->isVisible())
        return TWindowGeometry::AssumedFrame;
    const QRect f = w->frameGeometry(), g = w->geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

} // namespace

QRect TWindowGeometry::Place(const QSize &wantedFrame, const QSize &minimumFrame, const TSaved &saved,
                             const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return QRect(QPoint(0, 0), wantedFrame.expandedTo(minimumFrame));
    if (saved.Frame.isValid()) {
        // The title bar must be within reach, enough of it to take hold of.
        const QRect title(saved.Frame.topLeft(), QSize(saved.Frame.width(), AssumedFrame.top()));
        for (const QRect &screen : screens) {
            const QRect seen = title.intersected(screen);
            if (seen.width() >= qMin(100, title.width()) && seen.height() >= AssumedFrame.top() / 2)
                return fitInto(saved.Frame, minimumFrame, screen);
        }
    }
    // Off every screen: back onto the first, at the size it had.
    QRect r(QPoint(0, 0), saved.Frame.isValid() ? saved.Frame.size() : wantedFrame);
    r.moveCenter(screens.first().center());
    return fitInto(r, minimumFrame, screens.first());
}

namespace {

// Any other window of the program that would open larger than its screen's free area is cut to
// it (its scroll areas take the rest) and moved onto it.
class TFitOnShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // The main window has a place of its own (TWindowGeometry).
            if (w->isWindow() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window) && w->screen()
                && !qobject_cast<QMainWindow *>(w)) {
                const QRect area = w->screen()->availableGeometry().marginsRemoved(TWindowGeometry::AssumedFrame);
                // A window whose size nobody set was cut by Qt to two thirds of the screen: it gets
                // what its layout asks for, as far as the free area goes (a grid shows all its
                // columns where the screen has room for them).
                const QSize wanted = w->testAttribute(Qt::WA_Resized) ? w->size() : w->size().expandedTo(w->sizeHint());
                const QSize size = wanted.boundedTo(area.size()).expandedTo(w->minimumSize());
                if (size != w->size())
                    w->resize(size);
                if (!area.contains(w->geometry()))
                    w->move(qBound(area.left(), w->x(), qMax(area.left(), area.right() + 1 - size.width())),
                            qBound(area.top(), w->y(), qMax(area.top(), area.bottom() + 1 - size.height())));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TWindowGeometry::TWindowGeometry(QMainWindow *window) : QObject(window), FWindow(window)
{
    qApp->installEventFilter(new TFitOnShow(this));
    setObjectName(QStringLiteral("WindowGeometry"));
    window->setMinimumSize(Minimum);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->installEventFilter(this);
    Restore();
}

void TWindowGeometry::Restore()
{
    TSaved saved;
    {
        QSettings s = settingsKey();
        bool ok[4] = {};
        const int left = s.value(QLatin1String(KeyLeft)).toInt(&ok[0]);
        const int top = s.value(QLatin1String(KeyTop)).toInt(&ok[1]);
        const int width = s.value(QLatin1String(KeyWidth)).toInt(&ok[2]);
        const int height = s.value(QLatin1String(KeyHeight)).toInt(&ok[3]);
        // The frame's place and the client area's size: the frame a window manager adds is
        // known only once the window is shown.
        if (ok[0] && ok[1] && ok[2] && ok[3] && width > 0 && height > 0)
            saved.Frame = QRect(QPoint(left, top), QSize(width, height).grownBy(AssumedFrame));
        saved.Maximized = s.value(QLatin1String(KeyMaximized)).toBool();
    }
    QList<QRect> screens;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();

    const QMargins frame = AssumedFrame;
    const int menu = FWindow->menuWidget() ? FWindow->menuWidget()->sizeHint().height() : 0;
    const QSize wanted = (LayoutClient + QSize(0, menu)).grownBy(frame);
    const QRect placed = Place(wanted, Minimum.grownBy(frame), saved, screens);
    FWindow->resize(placed.size().shrunkBy(frame));
    FWindow->move(placed.topLeft());
    if (saved.Maximized)
        FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
}

void TWindowGeometry::Save() const
{
    const QMargins frame = frameMargins(FWindow);
    const bool maximized = FWindow->isMaximized();
    const QRect client = maximized ? FWindow->normalGeometry() : FWindow->geometry();
    QSettings s = settingsKey();
    s.setValue(QLatin1String(KeyLeft), client.left() - frame.left());
    s.setValue(QLatin1String(KeyTop), client.top() - frame.top());
    s.setValue(QLatin1String(KeyWidth), client.width());
    s.setValue(QLatin1String(KeyHeight), client.height());
    s.setValue(QLatin1String(KeyMaximized), maximized);
}

bool TWindowGeometry::eventFilter(QObject *watched, QEvent *event)
{
    // Before the window's own close handling, which may clear every saved value afterwards.
    if (watched == FWindow && event->type() == QEvent::Close && FWindow->isVisible())
        Save();
    return QObject::eventFilter(watched, event);
}

QScrollArea *ScrollingWhenSmall(QWidget *content, const char *name)
{
    auto *area = new QScrollArea;
    area->setObjectName(QLatin1String(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->setFocusPolicy(Qt::NoFocus); // the controls inside are the tab stops
    return area;
}

namespace {

class TColumnWidth : public QObject {
public:
    TColumnWidth(QScrollArea *area) : QObject(area), FArea(area)
    {
        area->verticalScrollBar()->installEventFilter(this);
        area->widget()->installEventFilter(this);
        Fit();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
            Fit();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        const QScrollBar *bar = FArea->verticalScrollBar();
        const int width = FArea->widget()->minimumSizeHint().width()
            + (bar->isVisibleTo(FArea) ? bar->sizeHint().width() : 0);
        if (FArea->minimumWidth() != width || FArea->maximumWidth() != width)
            FArea->setFixedWidth(width);
    }
    QScrollArea *FArea;
};

} // namespace

QScrollArea *ScrollingColumn(QWidget *content, const char *name)
{
    QScrollArea *area = ScrollingWhenSmall(content, name);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    new TColumnWidth(area);
    return area;
}
