/*
 * Drives the progress window as its callers and its user would: texts and range, attempts to close
 * it, the Cancel button, and its position over an owner. Each test builds its own TProgress, so no
 * state passes from one to the next.
 */
#include "support/QvlTest.h"

#include "ui/tools/ProgressForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestProgress : public QObject {
    Q_OBJECT

private slots:
    void designSettings();
    void userCannotClose();
    void cancelOnlyWhenOffered();
    void centredOnOwner();
};

void TestProgress::designSettings()
{
    TProgress progress;
    QCOMPARE(progress.windowTitle(), QStringLiteral("Progress"));
    QCOMPARE(progress.lblTask->text(), QStringLiteral("Starting loader..."));
    QCOMPARE(progress.Bar->minimum(), 0);
    QCOMPARE(progress.Bar->maximum(), 10);
    QVERIFY(!(progress.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(progress.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QVERIFY(progress.findChild<QLabel *>(QStringLiteral("lblTask")));
    QVERIFY(progress.findChild<QProgressBar *>(QStringLiteral("Bar")));

    progress.setWindowTitle(QStringLiteral("Updating Kestrimo Firmware"));
    progress.SetTask(QStringLiteral("Programming..."));
    // The range has to come before the position: QProgressBar ignores a value outside its range,
    // and 100 lies beyond the initial maximum of 10.
    progress.SetRange(0, 283);
    progress.SetPosition(100);
    QCOMPARE(progress.lblTask->text(), QStringLiteral("Programming..."));
    QCOMPARE(progress.Bar->maximum(), 283);
    QCOMPARE(progress.Bar->value(), 100);
}

void TestProgress::userCannotClose()
{
    TProgress progress;
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    // QWidget::close() returns false when the close event is refused.
    QVERIFY(!progress.close());
    // In a QDialog, Escape leads to reject() and not to close(), so it needs its own check.
    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(progress.isVisible());
    // The program itself can still take the window away with hide().
    progress.hide();
    QVERIFY(!progress.isVisible());
}

void TestProgress::cancelOnlyWhenOffered()
{
    TProgress progress;
    progress.show();
    QVERIFY(!progress.btnCancel->isVisible());
    progress.SetCancelVisible(true);
    QVERIFY(progress.btnCancel->isVisible());
    QSignalSpy spy(&progress, &TProgress::cancelClicked);
    QTest::mouseClick(progress.btnCancel, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    // The click is kept as a state besides the signal, so code that polls can see it later.
    QVERIFY(progress.CancelRequested());
    // A fresh showing starts without the old request, and without Cancel unless offered again.
    progress.hide();
    progress.show();
    QVERIFY(!progress.CancelRequested());
    QVERIFY(!progress.btnCancel->isVisible());
}

void TestProgress::centredOnOwner()
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TProgress progress(&owner);
    progress.show();
    const QPoint ownerCentre = owner.mapToGlobal(owner.rect().center());
    const QPoint centre = progress.frameGeometry().center();
    // The distance is |dx| + |dy|, so 25 + 20 already fails. The slack allows for the window
    // frame, which counts in the progress window's centre but not in the owner's.
    QVERIFY2((centre - ownerCentre).manhattanLength() < 40,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

QVL_TEST_MAIN(TestProgress)
#include "tst_progress.moc"
