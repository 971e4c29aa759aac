// The windows on the screens users have: any size of the main window, every window within its
// screen at every scale, and the keyboard's way through the main window.
#include "SimForm.h"
#include "TableRig.h"
#include "TestEnv.h"

#include "ui/Application.h"
#include "ui/Artwork.h"
#include "ui/MonitorView.h"
#include "ui/TabOrder.h"
#include "ui/WindowGeometry.h"
#include "ui/file/ConfigDialogs.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/About.h"
#include "ui/tools/AssignIP.h"
#include "ui/tools/Database.h"
#include "ui/tools/N2K.h"
#include "ui/tools/Network.h"
#include "ui/tools/ProgressForm.h"
#include "ui/tools/Statistics.h"
#include "ui/tools/XportList.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QNetworkProxy>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Room a taskbar takes from the screen, in logical pixels.
constexpr int TaskbarHeight = 40;

// The screens a user has: physical size and scale.
struct TScreen {
    // Also the test row's tag. The part after the last dash is the scale, which names the dialogs'
    // pictures.
    const char *Name;
    // Physical pixels. The windows see them divided by the scale: 1366x768 at 1.5 becomes about
    // 910x512.
    int Width, Height;
    double Scale;
};
// The second entry is the tightest: under the taskbar it leaves 910x472 logical pixels, less than
// any other entry in both directions.
const TScreen Screens[] = {{"1366x768-100", 1366, 768, 1.0},   {"1366x768-150", 1366, 768, 1.5},
                           {"1920x1080-100", 1920, 1080, 1.0}, {"1920x1080-150", 1920, 1080, 1.5},
                           {"1920x1080-200", 1920, 1080, 2.0}, {"2560x1440-150", 2560, 1440, 1.5},
                           {"2560x1440-200", 2560, 1440, 2.0}};

// The free area of the screen the windows are on, in logical pixels, under a taskbar.
QRect freeArea()
{
    // The whole screen is measured and the taskbar's strip taken off here, since the simulated
    // screen has no taskbar of its own.
    const QRect r = QGuiApplication::primaryScreen()->geometry();
    return r.adjusted(0, 0, 0, -TaskbarHeight);
}

// Must name the same store as the window, or the checks on saved keys would look in the wrong
// place. A QSettings cannot be copied; returning the temporary directly builds it in the caller's
// variable.
QSettings settingsKey()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                     QStringLiteral("QVLConfig-3"));
}

// Every window of the program, shown: a frame within the free area (a title bar and borders
// added) and at least what its layout needs, so that nothing is cut. Saves each as a PNG into
// QVL_SCREENSHOT_DIR when that is set. Returns the faults found.
QStringList checkWindowsOnThisScreen(const QString &screenName)
{
    // Faults are gathered rather than ending the run at the first, so one run reports every window
    // that does not fit. Only a main window that never shows ends it early.
    QStringList faults;
    TSimForm rig;
    TMainForm &form = rig.form;
    const QRect area = freeArea();
    const QString shots = qEnvironmentVariable("QVL_SCREENSHOT_DIR");

    // The main window where it opens on this screen, under the taskbar.
    const int menu = form.menuWidget()->sizeHint().height();
    // The wanted and smallest sizes are grown by the assumed frame because the free area has to
    // hold the frame as well. The empty third argument stands for no saved place. The result is a
    // frame rectangle, so the frame comes off again before resize(), while move() takes the
    // frame's corner as it is.
    const QRect placed = TWindowGeometry::Place(
        (TWindowGeometry::LayoutClient + QSize(0, menu)).grownBy(TWindowGeometry::AssumedFrame),
        TWindowGeometry::Minimum.grownBy(TWindowGeometry::AssumedFrame), {}, {area});
    form.resize(placed.size().shrunkBy(TWindowGeometry::AssumedFrame));
    form.move(placed.topLeft());
    // Live data is wanted only for the pictures; the rate is set before the connection is made.
    if (!shots.isEmpty())
        rig.sim.setRate(25);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return {u"main window not shown"_qs};
    // Noted but not fatal: the sizes can still be checked without a connection.
    if (!rig.Connect())
        faults << u"no connection to the simulator"_qs;
    if (!shots.isEmpty()) // a picture with live data in the monitor
        rig.WaitFor([&] { return form.Monitor->RXData->LineCount() >= 40; }, 6000);

    // Shows one window and adds its faults to the list. Events are processed once so that the show
    // takes effect, the layout is then made to recompute at once, and a second round delivers the
    // resizes that follow from it. Measuring earlier could catch a size that is not final.
    auto check = [&](QWidget *w, const QString &name) {
        w->show();
        QCoreApplication::processEvents();
        if (w->layout())
            w->layout()->activate();
        QCoreApplication::processEvents();
        // geometry() leaves out the title bar and borders, so the assumed ones are added before
        // comparing with the free area.
        const QRect frame = w->geometry().marginsAdded(TWindowGeometry::AssumedFrame);
        if (frame.width() > area.width() || frame.height() > area.height())
            faults << u"%1 on %2: frame %3x%4 larger than the free area %5x%6"_qs.arg(name, screenName)
                          .arg(frame.width()).arg(frame.height()).arg(area.width()).arg(area.height());
        // A window without a layout is judged by its own minimum size hint.
        const QSize needed = w->layout() ? w->layout()->minimumSize() : w->minimumSizeHint();
        // The opposite test to the one above: a window may fit the screen only because it was
        // squeezed below what its contents need.
        if (needed.width() > w->width() || needed.height() > w->height())
            faults << u"%1 on %2: layout needs %3x%4, the window is %5x%6"_qs.arg(name, screenName)
                          .arg(needed.width()).arg(needed.height()).arg(w->width()).arg(w->height());
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            w->raise();
            // Gives the raised window time to paint before it is grabbed.
            QTest::qWait(150);
            // A dialog looks the same at one scale on every screen; the main window's size depends
            // on the screen.
            const QString where = w == &form ? screenName : screenName.section(QLatin1Char('-'), -1);
            // On 1920x1080-150 the main window becomes main-1920x1080-150.png and the about box
            // about-150.png, so a later run at the same scale overwrites the dialog's picture but
            // not the main window's.
            w->grab().save(QDir(shots).filePath(u"%1-%2.png"_qs.arg(name, where)));
        }
    };
    check(&form, u"main"_qs);

    // findChild() gives null for a window that does not exist; the loop below reports that as a
    // fault instead of using the pointer. The list does not own the windows.
    QList<std::pair<QWidget *, QString>> windows = {
        {form.findChild<TAboutBox *>(), u"about"_qs},
        {form.findChild<TXPortListDlg *>(), u"search"_qs},
        {form.findChild<TNetworkDlg *>(), u"network"_qs},
        {form.findChild<TAssignIPDlg *>(), u"assignip"_qs},
        {form.findChild<TStats *>(), u"statistics"_qs},
        {form.findChild<TNavDBForm *>(), u"navdb"_qs},
        {form.findChild<TN2KDeviceList *>(), u"n2klist"_qs},
        {form.findChild<TProgress *>(), u"progress"_qs},
        {form.Traffic ? form.Traffic->StatsWindow() : nullptr, u"sentencestats"_qs},
    };
    // These two dialogs are created here, with the form as parent, so they are destroyed with it.
    // The comparison gets two sample differences so that it is measured with content.
    auto *compare = new TCompareDlg(&form);
    compare->ShowDifferences({u"Baud Out2: 57600 -> 115200"_qs, u"TAG Blocks: on -> off"_qs});
    auto *restore = new TRestoreDlg(&form);
    windows << std::pair<QWidget *, QString>{compare, u"compare"_qs}
            << std::pair<QWidget *, QString>{restore, u"restore"_qs};
    for (auto [w, name] : windows) {
        if (!w) {
            faults << u"window %1 missing"_qs.arg(name);
            continue;
        }
        check(w, name);
        // Hidden again before the next one is shown, so that the dialogs do not pile up.
        w->hide();
    }
    return faults;
}

// The child run of the fit test: one screen, given in QVL_SCREEN_CHECK.
int screenCheckMain(int argc, char *argv[])
{
    // The faults go to standard output and the exit code tells whether there were any; the parent
    // test reads both. The application object has to exist before the windows, and the isolated
    // settings before the form reads its saved place.
    TApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    TIsolatedSettings settings;
    const QStringList faults = checkWindowsOnThisScreen(qEnvironmentVariable("QVL_SCREEN_CHECK"));
    for (const QString &f : faults)
        printf("%s\n", qPrintable(f));
    fflush(stdout);
    return faults.isEmpty() ? 0 : 1;
}

// The names of the tab stops from the focused widget on, once round the window.
QStringList walkTabChain(QWidget *window, QWidget *start)
{
    // Each round notes the focused stop and sends Tab to the widget that has the focus. The walk
    // ends when it is back at the first widget, when the focus is lost or when the window stops
    // being active; the limit of 300 ends a chain that never closes.
    QStringList names;
    start->setFocus(Qt::TabFocusReason);
    // Read back instead of using start, because the focus may land on a widget inside it. The end
    // of the round is recognised by this widget, not by the stop's name.
    QWidget *first = QApplication::focusWidget();
    for (int i = 0; i < 300; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (!w)
            break;
        // An editable list takes focus in its line edit; the list is the stop.
        QWidget *stop = w->parentWidget() && w->parentWidget()->focusProxy() == w ? w->parentWidget() : w;
        if (i > 0 && w == first)
            break;
        names << stop->objectName();
        QTest::keyClick(w, Qt::Key_Tab);
        if (!window->isActiveWindow())
            break;
    }
    return names;
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so a place saved by one
    // window cannot move the next.
    void init() { Settings.Reset(); }
    void placement_data();
    void placement();
    void remembersPlace();
    void roomGoesToMonitorAndTabs();
    void longLinesScroll();
    void windowsFitScreens_data();
    void windowsFitScreens();
    void tabChain();
    void spaceTogglesTicks();
    void enterActs();
    void artworkSharp_data();
    void artworkSharp();

private:
    TIsolatedSettings Settings;
};

void TestScreens::placement_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    const QSize wanted(854, 583), minimum(788, 464);
    // Free areas under a 40 pixel taskbar: 1080 - 40 = 1040 for the first, and 1366x768 at 1.5,
    // about 910x512, less 40 for the laptop. The second screen starts where the first ends, at x =
    // 1920.
    const QRect fullHd(0, 0, 1920, 1040), laptop150(0, 0, 910, 472), second(1920, 0, 1280, 984);
    QRect centred(QPoint(0, 0), wanted);
    // Works out to the corner (533, 228) for 854x583 on this screen.
    centred.moveCenter(fullHd.center());
    QTest::newRow("first run, room") << QRect() << QList<QRect>{fullHd} << centred;
    // The width fits and is centred, (910 - 854) / 2 = 28. The height of 583 does not, and is cut
    // to 472, still above the minimum of 464.
    QTest::newRow("first run, laptop at 150 %") << QRect() << QList<QRect>{laptop150}
                                                << QRect(QPoint(28, 0), QSize(854, 472));
    QTest::newRow("saved on screen") << QRect(100, 50, 1000, 700) << QList<QRect>{fullHd} << QRect(100, 50, 1000, 700);
    QTest::newRow("saved on the second screen") << QRect(2000, 100, 900, 600) << QList<QRect>{fullHd, second}
                                                << QRect(2000, 100, 900, 600);
    // The saved rectangle touches no remaining screen: the size is kept and the window centred.
    QTest::newRow("second screen gone") << QRect(2000, 100, 900, 600) << QList<QRect>{fullHd}
                                        << [&] { QRect r(0, 0, 900, 600); r.moveCenter(fullHd.center()); return r; }();
    // Part of this rectangle is on the screen, but its top edge is 200 pixels above it, where the
    // title bar could not be reached. It is centred like a lost one, not just moved down.
    QTest::newRow("title bar above the screen") << QRect(100, -200, 900, 600) << QList<QRect>{fullHd}
                                                << [&] { QRect r(0, 0, 900, 600); r.moveCenter(fullHd.center()); return r; }();
    QTest::newRow("larger than the screen now") << QRect(0, 0, 1900, 1000) << QList<QRect>{laptop150}
                                                << QRect(0, 0, 910, 472);
    // Here the top edge is in sight, so the window is only pushed back: 1920 - 900 = 1020, with y
    // unchanged.
    QTest::newRow("partly off the right edge") << QRect(1700, 100, 900, 600) << QList<QRect>{fullHd}
                                               << QRect(1020, 100, 900, 600);
    // The corner stays and the size grows to the minimum.
    QTest::newRow("smaller than allowed") << QRect(10, 10, 300, 200) << QList<QRect>{fullHd}
                                          << QRect(QPoint(10, 10), minimum);
}

void TestScreens::placement()
{
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    // The wanted and minimum sizes repeat those in the data function, and the expected rectangles
    // depend on them; change both together.
    const QRect placed = TWindowGeometry::Place({854, 583}, {788, 464}, {saved, false}, screens);
    QCOMPARE(placed, expected);
    // A rule for every row, whatever it expects: the whole rectangle lies on one screen, not
    // spread over two.
    bool inside = false;
    for (const QRect &s : screens)
        inside = inside || s.contains(placed);
    QVERIFY(inside);
}

// A chain of windows sharing one store: the first saves its place on closing, the second restores
// it, the third finds it off the screen and the last clears it. Each block ends its window before
// the next one reads the store.
void TestScreens::remembersPlace()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Above the minimum in both directions, so that a restored size cannot be mistaken for the
    // smallest one allowed.
    const QSize size = TWindowGeometry::Minimum + QSize(10, 20);
    {
        TRecordingUi ui;
        TMainForm form(&ui);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(size);
        form.move(screen.topLeft() + QPoint(2, 5));
        // Lets the resize and the move take effect before the window closes and its place is
        // saved.
        QCoreApplication::processEvents();
        form.close();
    }
    QSettings s = settingsKey();
    QCOMPARE(s.value(QLatin1String(TWindowGeometry::KeyWidth)).toInt(), size.width());
    QCOMPARE(s.value(QLatin1String(TWindowGeometry::KeyHeight)).toInt(), size.height());
    {
        TRecordingUi ui;
        TMainForm form(&ui);
        // The window is not shown here, so size and position must already be restored by its
        // constructor.
        QCOMPARE(form.size(), size);
        QCOMPARE(form.pos(), screen.topLeft() + QPoint(2, 5));
    }
    // A place on no screen any more: back on the screen, with its size.
    s.setValue(QLatin1String(TWindowGeometry::KeyLeft), screen.right() + 3000);
    // Written out before the next window reads the place from its own settings object.
    s.sync();
    {
        TRecordingUi ui;
        TMainForm form(&ui);
        QCOMPARE(form.size(), size);
        QVERIFY(screen.intersects(QRect(form.pos(), form.size())));
        // right() is left + width - 1, so a window flush with the right edge ends at right() + 1.
        QVERIFY(form.pos().x() >= screen.left() && form.pos().x() + form.width() <= screen.right() + 1);
    }
    // The about box's "clear settings" takes these with the rest.
    {
        TRecordingUi ui;
        TMainForm form(&ui);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Connection->ClearSettingsOnClose = true;
        form.close();
    }
    QSettings after = settingsKey();
    // The first window stored this key, so its absence shows both that it was cleared and that
    // closing did not write it back.
    QVERIFY(!after.contains(QLatin1String(TWindowGeometry::KeyWidth)));
}

// Starts at the minimum size, notes the sizes of the monitor and the tabs, then enlarges the
// window by different amounts across and down, so that each growth can be traced to its direction.
void TestScreens::roomGoesToMonitorAndTabs()
{
    TSimForm rig;
    TMainForm &form = rig.form;
    form.resize(TWindowGeometry::Minimum);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(rig.Connect());
    QCoreApplication::processEvents();
    // The smallest window: nothing pressed together below what its layout needs.
    const QSize needed = form.layout()->minimumSize();
    QVERIFY2(needed.width() <= TWindowGeometry::Minimum.width() && needed.height() <= TWindowGeometry::Minimum.height(),
             qPrintable(u"layout needs %1x%2"_qs.arg(needed.width()).arg(needed.height())));
    // Had the layout needed more than the minimum, the shown window would have been larger than
    // asked for.
    QCOMPARE(form.size(), TWindowGeometry::Minimum);
    // The overall minimum can hold while a single group is still squeezed, so these two are
    // checked on their own.
    for (QWidget *w : {static_cast<QWidget *>(form.Connection->gbHost), static_cast<QWidget *>(form.SendLog->gbSendNmea)})
        QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
    const QSize monitor = form.Monitor->RXData->size(), tabs = form.ControlPanel->size();

    form.resize(TWindowGeometry::Minimum + QSize(150, 120));
    QCoreApplication::processEvents();
    // Height to the monitor, width to the monitor and the tabs.
    QCOMPARE(form.Monitor->RXData->height(), monitor.height() + 120);
    // The monitor took all 120 extra pixels of height; none may go to the tabs.
    QCOMPARE(form.ControlPanel->height(), tabs.height());
    QCOMPARE(form.Monitor->RXData->width(), monitor.width() + 150);
    // Both gain the full 150 pixels, as they lie one above the other rather than side by side.
    QCOMPARE(form.ControlPanel->width(), tabs.width() + 150);
}

// The scroll bar's range is read after Sync() at each of the three steps: a short line needs no
// scrolling, a long one does, and an emptied view must give the range back.
void TestScreens::longLinesScroll()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TMonitorView *view = form.Monitor->RXData;
    view->AppendLine(u"$GPRMC,062232.40,A"_qs);
    view->Sync();
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    // The forty extra characters make the line wider than the view without depending on the
    // sentence alone.
    const QString longLine = u"\\s:GP0001,c:1700000000*5B\\$GPRMC,062232.40,A,5008.3983,N,00501.8039,W,6.2,235.1,221226,2.1,E,A*2B"_qs
                             + QString(40, QLatin1Char('X'));
    view->AppendLine(longLine);
    view->Sync();
    QScrollBar *bar = view->horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The end of the line comes into sight at the bar's end.
    const int charWidth = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The bar's maximum is the width out of sight, so together with the visible width it has to
    // cover the text. Counting every character as wide as a zero holds for a fixed-width font.
    QVERIFY(bar->maximum() + view->viewport()->width() >= longLine.size() * charWidth);
    // And the painted rows follow the bar: the line's end is drawn where its start was.
    const QImage start = view->viewport()->grab().toImage();
    bar->setValue(bar->maximum());
    QVERIFY(view->viewport()->grab().toImage() != start);
    view->clear();
    view->Sync();
    QCOMPARE(bar->maximum(), 0);
}

void TestScreens::windowsFitScreens_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("scale");
    for (const TScreen &s : Screens)
        QTest::newRow(s.Name) << s.Width << s.Height << s.Scale;
}

// The platform's screen and scale are settled when an application starts, so each row runs this
// same program again as a child. main() sees QVL_SCREEN_CHECK there and checks the windows instead
// of running the tests.
void TestScreens::windowsFitScreens()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, scale);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One screen of that size; the scale as a user sets it.
    const QString config = dir.filePath(u"screen.json"_qs);
    QFile f(config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The screen itself is described at ratio 1; the scale comes from QT_SCALE_FACTOR alone, so it
    // is not applied twice.
    f.write(u"{ \"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
            "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }"_qs.arg(width).arg(height).toUtf8());
    // The description has to be on disk before the child starts and reads it.
    f.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen:configfile="_qs + config);
    env.insert(u"QT_SCALE_FACTOR"_qs, QString::number(scale));
    env.insert(u"QVL_SCREEN_CHECK"_qs, QString::fromLatin1(QTest::currentDataTag()));
    // Keeps the test from taking pictures and from waiting for live data. Pictures come from a run
    // started directly with QVL_SCREEN_CHECK set.
    env.remove(u"QVL_SCREENSHOT_DIR"_qs);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    // False after 40 seconds, and also when the child could not be started.
    QVERIFY(child.waitForFinished(40000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    // The exit status is tested as well, because a crash does not end in a meaningful exit code.
    // The child's merged output, with its list of faults, becomes the failure text.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
}

void TestScreens::tabChain()
{
    TSimForm rig;
    TMainForm &form = rig.form;
    form.show();
    form.activateWindow();
    // Focus and key presses only follow the real Tab order while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    rig.ui.Answers.enqueue(true);
    QVERIFY(rig.Connect());
    const QStringList walked = walkTabChain(&form, form.Connection->cbPort);
    const QStringList expected = {
        "cbPort", "btnConnect", "btnReadConfig", "cbSentence", "btnSendOptions", "btnSend", "btnClrHistory", "PageControl",
        "cbBaudIn1", "cbModeIn1", "edtTalkID1", "chbRouteIn1Out1", "chbRouteIn1Out2", "cbBaudIn2", "cbModeIn2",
        "edtTalkID2", "chbRouteIn2Out1", "chbRouteIn2Out2", "cbBaudIn3", "cbModeIn3", "edtTalkID3",
        "chbRouteIn3Out1", "chbRouteIn3Out2", "cbBaudIn4", "cbModeIn4", "edtTalkID4", "chbRouteIn4Out1",
        "chbRouteIn4Out2", "edtTalkIDConv", "chbRouteConvOut1", "chbRouteConvOut2"};
    // The connection's edits are closed while connected; the NMEA 2000 routes only with a bus.
    QStringList head = walked.mid(0, expected.size());
    QCOMPARE(head, expected);
    // The last stop of the first page. What comes after it has to be exactly the column on the
    // right, since the walk stops on returning to the port list.
    const qsizetype pageEnd = walked.indexOf(u"chbPrioGPSStatus"_qs);
    QVERIFY(pageEnd > 0);
    QCOMPARE(walked.mid(pageEnd + 1), (QStringList{"btnClear", "btnPause", "chbNoScroll", "chbTAGShow", "chbCheck",
                                                   "chbSourceShow", "cbViewFilter", "edtFind"}));
    // Every control in sight that takes the keyboard is on the way, on every page.
    QStringList all = walked;
    // Starts at the second page, as the walk above has covered the first; hidden pages cannot be
    // reached by Tab.
    for (int i = 1; i < form.PageControl->count(); ++i) {
        if (!form.PageControl->isTabVisible(i))
            continue;
        form.PageControl->setCurrentIndex(i);
        QCoreApplication::processEvents();
        all << walkTabChain(&form, form.Connection->cbPort);
    }
    for (QWidget *w : form.findChildren<QWidget *>()) {
        // Left out are controls that Tab cannot reach now, those that hand their focus to another
        // widget, those without a name to look up, and children of the form that belong to another
        // window, such as its dialogs.
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()
            || w->objectName().isEmpty() || w->window() != &form)
            continue;
        if (w->objectName().startsWith(u"qt_"_qs) || w->objectName().startsWith(u"Scroll"_qs))
            continue;
        QVERIFY2(all.contains(w->objectName()), qPrintable(w->objectName()));
    }
    // The order the window sets is the one walked.
    QVERIFY(MainTabOrder(form).indexOf(form.Connection->cbPort) == 0);
}

void TestScreens::spaceTogglesTicks()
{
    TRig rig;
    QVERIFY(rig.Start(&TTableTabs::tabRouting));
    TRouteGrid *grid = rig.form.Tables->RouteGrid;
    // The new route becomes the last row, which is the one used below.
    QCOMPARE(grid->Add(u"GPRMC"_qs, QString(), 1, 1, 255, true), 0);
    // The first tick column that Space may toggle.
    int tick = -1;
    // Column 0 holds the row number, so the search starts at 1; it stops at the first visible tick
    // column that can be toggled.
    for (int c = 1; c < grid->columnCount() && tick < 0; ++c)
        if (grid->ColumnKind(c) == TBaseGrid::ckTick && grid->TickToggles(c) && !grid->isColumnHidden(c))
            tick = c;
    QVERIFY(tick > 0);
    const int row = grid->rowCount() - 1;
    grid->setFocus();
    grid->setCurrentCell(row, tick);
    const QString before = grid->Cell(row, tick);
    QTest::keyClick(grid, Qt::Key_Space);
    // Works from either starting value; the second press must bring back exactly the first.
    QCOMPARE(grid->Cell(row, tick), before == u"1"_qs ? u"0"_qs : u"1"_qs);
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(grid->Cell(row, tick), before);
    // The row number column takes no tick.
    grid->setCurrentCell(row, 0);
    // The whole row is compared, so a tick changed in another column by mistake would show as
    // well.
    const QStringList cells = rowCells(grid, row);
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(rowCells(grid, row), cells);
}

void TestScreens::enterActs()
{
    TRig rig;
    QVERIFY(rig.Start(&TConfigTabs::tabNmeaIO));
    TMainForm &form = rig.form;
    // The send box: Enter sends and keeps the text in the history.
    form.SendLog->cbSentence->setFocus();
    form.SendLog->cbSentence->setEditText(u"PZRTVER"_qs);
    QTest::keyClick(form.SendLog->cbSentence->lineEdit(), Qt::Key_Return);
    QCOMPARE(form.SendLog->cbSentence->count(), 1);
    // The dollar sign was not typed; it is added on the way out. The wait allows for the
    // sentence's trip to the simulator.
    QVERIFY(rig.WaitFor([&] { return rig.sim.received().contains(u"$PZRTVER"_qs); }));
    // A talker ID: typing marks it pending, Enter sends the five and clears the mark.
    const QColor normal = form.ConfigTabs->edtTalkID1->palette().color(QPalette::Base);
    form.ConfigTabs->edtTalkID1->setFocus();
    QTest::keyClicks(form.ConfigTabs->edtTalkID1, u"gp"_qs);
    // The mark is the field's background colour, compared with the one noted before typing.
    QVERIFY(form.ConfigTabs->edtTalkID1->palette().color(QPalette::Base) != normal);
    QTest::keyClick(form.ConfigTabs->edtTalkID1, Qt::Key_Return);
    QCOMPARE(form.ConfigTabs->edtTalkID1->palette().color(QPalette::Base), normal);
    QVERIFY(rig.Settled());
    QVERIFY(rig.sim.received().filter(u"PZRTID,C"_qs).size() > 0);
    // A device instance on the NMEA 2000 tab: Enter sends the six.
    form.PageControl->setCurrentWidget(form.ConfigTabs->tabN2K);
    QCoreApplication::processEvents();
    form.ConfigTabs->edtDIHost->setFocus();
    // Selecting the old number first makes the typed 7 replace it rather than extend it.
    form.ConfigTabs->edtDIHost->selectAll();
    QTest::keyClicks(form.ConfigTabs->edtDIHost, u"7"_qs);
    // Typing alone must send nothing.
    QVERIFY(rig.sim.received().filter(u"PZRTND,C"_qs).isEmpty());
    // This is the keypad's Enter; the fields above were tried with the main Return key, so both
    // are covered.
    QTest::keyClick(form.ConfigTabs->edtDIHost, Qt::Key_Enter);
    QVERIFY(rig.Settled());
    // Exactly one sentence, with the new value first and the others behind it.
    QVERIFY(rig.sim.received().filter(u"PZRTND,C,7,"_qs).size() == 1);
}

void TestScreens::artworkSharp_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("200 %") << 2.0;
    QTest::newRow("300 %") << 3.0;
}

void TestScreens::artworkSharp()
{
    QFETCH(qreal, dpr);
    // At every scale the pictures have a pixel per screen pixel, not a blown-up 100 % bitmap.
    for (bool on : {true, false}) {
        // At 150 % this asks for at least 19 pixels, 13 * 1.5 = 19.5 rounded down; a 100 % bitmap
        // would have only 13.
        const QPixmap glyph = ConnGlyph(on).pixmap(QSize(13, 13), dpr);
        QVERIFY2(glyph.width() >= qFloor(13 * dpr), qPrintable(QString::number(glyph.width())));
    }
    const QPixmap logo = LogoPixmap(dpr);
    // Partial pixels are rounded up: at 150 % the logo is 180 wide and 41 * 1.5 = 61.5 becomes 62
    // high.
    QCOMPARE(logo.width(), qCeil(120 * dpr));
    QCOMPARE(logo.height(), qCeil(41 * dpr));
    // The rounding makes the logical size slightly too large, 62 / 1.5 = 41.33 instead of 41,
    // hence the tolerance of one.
    QVERIFY(qAbs(logo.deviceIndependentSize().width() - 120) < 1 && qAbs(logo.deviceIndependentSize().height() - 41) < 1);
    TRecordingUi ui;
    TMainForm form(&ui);
    QCOMPARE(form.Logo->pixmap().deviceIndependentSize(), QSizeF(120, 41));
}

int main(int argc, char *argv[])
{
    // Decided before an application object is made, because the check creates its own and a
    // process may have only one.
    if (qEnvironmentVariableIsSet("QVL_SCREEN_CHECK"))
        return screenCheckMain(argc, argv);
    TApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The simulator is reached over a local connection, which a proxy set on the machine must not
    // redirect.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Made after the application object; its settings member isolates the store for all the tests.
    TestScreens tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_screens.moc"
