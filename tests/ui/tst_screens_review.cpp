// The window against what a user's settings file and screens may hold: saved places that are
// damaged or absurd, and every tab shown at once.
#include "QvlTest.h"
#include "RecordingUi.h"
#include "SimForm.h"
#include "TestEnv.h"

#include "core/ConfigCodes.h"
#include "ui/tables/TableTabs.h"
#include "ui/tools/N2K.h"
#include "ui/traffic/TrafficInsight.h"
#include "ui/traffic/TrafficStatsWindow.h"

#include "ui/MainForm.h"
#include "ui/WindowGeometry.h"

#include <QScreen>
#include <QTableWidget>
#include <QSettings>

namespace {

// QSettings can be neither copied nor moved, so this return by value works because the object is
// built directly in the caller's variable.
QSettings settingsKey()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Trevandel"),
                     QStringLiteral("QVLConfig-3"));
}

} // namespace

class TestScreensReview : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so the reset
    // also falls between the rows of damagedSavedPlace, which write the same four keys.
    void init() { Settings.Reset(); }
    void damagedSavedPlace_data();
    void damagedSavedPlace();
    void tabChainEveryPage();
    void wideDialogTakesTheRoom();

private:
    TIsolatedSettings Settings;
};

void TestScreensReview::damagedSavedPlace_data()
{
    // The columns are strings, not ints, so that a row can hold what no int can, such as "abc" or
    // an empty height.
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("text") << "abc" << "1e3" << "wide" << "";
    QTest::newRow("negative size") << "10" << "10" << "-900" << "-600";
    QTest::newRow("zero size") << "10" << "10" << "0" << "0";
    QTest::newRow("huge size") << "0" << "0" << "2147483647" << "2147483647";
    // Both coordinates fit an int but the far edge does not: 2147483600 + 900 is 2147484500, past
    // the int limit of 2147483647.
    QTest::newRow("huge place") << "2147483600" << "2147483600" << "900" << "600";
    QTest::newRow("least place") << "-2147483648" << "-2147483648" << "900" << "600";
    // Here the sum fits although each part is extreme: -2147483648 + 2147483647 is -1, so the
    // rectangle ends just short of the origin.
    QTest::newRow("least place, huge size") << "-2147483648" << "-2147483648" << "2147483647" << "2147483647";
    QTest::newRow("beyond int") << "99999999999" << "10" << "99999999999" << "600";
    // QString::toInt refuses "10.5" as a whole rather than cutting it to 10.
    QTest::newRow("fractions") << "10.5" << "20.5" << "900.5" << "600.5";
}

void TestScreensReview::damagedSavedPlace()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QString, width);
    QFETCH(QString, height);
    {
        // The inner block destroys the QSettings object, which writes pending changes out, before
        // the form below is built.
        QSettings s = settingsKey();
        s.setValue(QLatin1String(TWindowGeometry::KeyLeft), left);
        s.setValue(QLatin1String(TWindowGeometry::KeyTop), top);
        s.setValue(QLatin1String(TWindowGeometry::KeyWidth), width);
        s.setValue(QLatin1String(TWindowGeometry::KeyHeight), height);
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TRecordingUi ui;
    // The form is never shown here, so the checks see the place and size it has straight after
    // construction.
    TMainForm form(&ui);
    // On the screen, whole, and no smaller than the window can be.
    const QRect placed(form.pos(), form.size());
    // QRect::contains wants the whole rectangle inside: on a screen 1920 wide starting at 0, a
    // window 900 wide may start at 1020 at most. On failure the message gives the place as x,y and
    // width x height.
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                     .arg(placed.width()).arg(placed.height())));
    QVERIFY(form.width() >= TWindowGeometry::Minimum.width() && form.height() >= TWindowGeometry::Minimum.height());
}

// With every tab shown (NMEA 2000, Modbus, AIS MOB) and a tool window open beside it, Tab from the
// port list goes once round every control of the page in sight, through the view options.
void TestScreensReview::tabChainEveryPage()
{
    TSimForm rig;
    // The Opt constants are bit numbers, hence the shift. The bits are set before Connect, and the
    // visibility of the tabs is checked after it.
    rig.sim.config().Options |= (1u << OptModbus) | (1u << OptAISMobAlarm);
    TMainForm &form = rig.form;
    form.show();
    form.activateWindow();
    // QApplication::focusWidget gives null while no window of the program is active, so the walk
    // below needs the form active first.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(rig.Connect());
    QVERIFY(form.PageControl->isTabVisible(form.PageControl->indexOf(form.ConfigTabs->tabN2K)));
    QVERIFY(form.PageControl->isTabVisible(form.PageControl->indexOf(form.Tables->tabModbus)));
    QVERIFY(form.PageControl->isTabVisible(form.PageControl->indexOf(form.Tables->tabMobAlarm)));
    QWidget *stats = form.Traffic->StatsWindow();
    QVERIFY(stats);
    stats->show();
    // Showing the tool window can take the activation away, so the form asks for it again before
    // the keys are sent.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (int i = 0; i < form.PageControl->count(); ++i) {
        if (!form.PageControl->isTabVisible(i))
            continue;
        form.PageControl->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QStringList walked;
        form.Connection->cbPort->setFocus(Qt::TabFocusReason);
        QWidget *first = QApplication::focusWidget();
        // The limit ends the walk if focus never returns to its first widget, for example when Tab
        // is trapped between two controls; the checks after the loop then judge the list.
        for (int n = 0; n < 400; ++n) {
            QWidget *w = QApplication::focusWidget();
            QVERIFY2(w, qPrintable(walked.join(' ')));
            if (n > 0 && w == first)
                break;
            // When a composite control hands its focus to an inner widget, the composite is
            // recorded, since that is the one with the proxy.
            QWidget *stop = w->parentWidget() && w->parentWidget()->focusProxy() == w ? w->parentWidget() : w;
            // The tool window is open during the walk, so a chain that leads into it fails here,
            // with the path so far in the message.
            QVERIFY2(stop->window() == &form, qPrintable(walked.join(' ') + " -> " + stop->objectName()));
            walked << stop->objectName();
            // The key goes to the widget that really has the focus, not to the composite recorded
            // for it.
            QTest::keyClick(w, Qt::Key_Tab);
        }
        const QString page = form.PageControl->tabText(i);
        // The walk stops on returning to cbPort without recording it again, so the last name is
        // the stop just before the circle closes.
        QVERIFY2(walked.endsWith(u"edtFind"_qs), qPrintable(page + ": " + walked.join(' ')));
        QCOMPARE(walked.count(u"cbPort"_qs), 1);
        for (QWidget *w : form.findChildren<QWidget *>()) {
            // The list of children is recursive and also takes in separate windows owned by the
            // form, hence the test of window(). Hidden or disabled widgets and those without the
            // Tab focus flag cannot be stops, and a nameless one could not be looked up.
            if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()
                || w->objectName().isEmpty() || w->window() != &form || w->objectName().startsWith(u"qt_"_qs)
                || w->objectName().startsWith(u"Scroll"_qs))
                continue;
            QVERIFY2(walked.contains(w->objectName()), qPrintable(page + ": " + w->objectName()));
        }
    }
    stats->hide();
}

// The NMEA 2000 list wants more than two thirds of this screen for its columns: it opens as wide
// as the free area lets it, not at the two thirds Qt gives a window of no size of its own.
void TestScreensReview::wideDialogTakesTheRoom()
{
    TRecordingUi ui;
    TMainForm form(&ui);
    form.CreateOtherWindows();
    auto *list = form.findChild<TN2KDeviceList *>();
    QVERIFY(list);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry().marginsRemoved(TWindowGeometry::AssumedFrame);
    const int wanted = list->sizeHint().width();
    // A precondition, not the result: with an area 1200 wide the list must want more than 800, or
    // the width check below would prove nothing. A screen too wide for this fails the test rather
    // than skipping it.
    QVERIFY2(wanted > area.width() * 2 / 3, "the list fits two thirds of this screen: no case");
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    // With an area 1200 wide, a list that wants 1000 must get 1000, and one that wants 1500 must
    // get 1200.
    QCOMPARE(list->width(), qMin(wanted, area.width()));
    // The width above was measured against an assumed frame; this checks the real one, which is
    // known once the window is on screen.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(list->frameGeometry()));
    list->hide();
}

QVL_TEST_MAIN(TestScreensReview)
#include "tst_screens_review.moc"
