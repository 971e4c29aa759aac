#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QMainWindow;
class QScrollArea;
class QWidget;

// The main window's size and place on the screens a user has: it opens at its own layout where
// the screen has room, never larger than the screen's free area, and comes back where it was
// closed, or onto a screen when that place is on none any more.
class TWindowGeometry : public QObject {
    Q_OBJECT
public:
    // The client area of the window's own layout, without the menu bar.
    static constexpr QSize LayoutClient{846, 531};
    // The smallest window: what a 1366 x 768 screen at 150 % leaves under a taskbar and a title bar.
    static constexpr QSize Minimum{780, 430};
    // Room a title bar and borders take, for windows not yet shown (their frame is unknown).
    static constexpr QMargins AssumedFrame{4, 30, 4, 4};

    // The saved place: the frame's rectangle, and whether it was maximised.
    struct TSaved {
        QRect Frame;
        bool Maximized = false;
    };

    // Where the window goes (its frame): saved when it is valid and its title bar is on one of
    // the screens' free areas (cut to that area), else centred on the first screen at the saved
    // size or, with nothing saved, at wanted. Never
    // smaller than minimum, never larger than the free area it lands on.
    static QRect Place(const QSize &wantedFrame, const QSize &minimumFrame, const TSaved &saved,
                       const QList<QRect> &screens);

    // Makes window resizable down to Minimum, puts it in place from the saved settings and
    // saves its place when it closes. The window's own layout is wanted when nothing is saved.
    explicit TWindowGeometry(QMainWindow *window);

    void Restore();
    void Save() const;

    // The saved-settings keys, beside the connection's four.
    static inline const char *const KeyLeft = "WindowLeft";
    static inline const char *const KeyTop = "WindowTop";
    static inline const char *const KeyWidth = "WindowWidth";
    static inline const char *const KeyHeight = "WindowHeight";
    static inline const char *const KeyMaximized = "WindowMaximized";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMainWindow *FWindow;
};

// A page control, or anything of a fixed least size, in a frameless scroll area: when the window
// is smaller than it, it scrolls instead of being cut.
QScrollArea *ScrollingWhenSmall(QWidget *content, const char *name);
// A column of controls of its own width that scrolls up and down when the window is too short
// for it; it widens by the scroll bar only while the bar is shown.
QScrollArea *ScrollingColumn(QWidget *content, const char *name);
