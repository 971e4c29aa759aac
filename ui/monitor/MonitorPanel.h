#pragma once

#include "ui/DeviceModel.h"
#include "ui/Rooms.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTimer;
class QVBoxLayout;
class TAnswerTable;
class TLamp;
class TMonitorView;
class TOptionWord;
struct TReceivedLine;

// The data monitor and its View Options: modes, TAG blocks, the source column, the view
// filter, Pause and Find, and the overflow lamps.
class TMonitorPanel : public QObject {
    Q_OBJECT
public:
    // logShown: what the monitor shows goes to the log too, with when it arrived (-1: now); the
    // log decides whether it runs.
    // window: the parent of this object and of its shortcuts.
    TMonitorPanel(QWidget *window, ILineSender &sender, TOptionWord &optionWord, const TDeviceModel &model,
                  std::function<void(QByteArrayView, qint64)> logShown);

    // The monitor and the View Options column beside it, as one row of the window.
    QBoxLayout *CreateMonitor();
    // The column, for what the window puts under the lamps.
    QVBoxLayout *ViewOptions = nullptr;
    // The first line sink (every line, before the counters) and the overflow report.
    void Register(TAnswerTable &answers);
    // Shows a line unless it is a statistics report or the view filter leaves it out.
    void LineReceived(const TReceivedLine &rx);
    // arrivedMs: when the line arrived (ArrivalClockMs), -1 for now.
    void ShowInMonitor(const QByteArray &line, qint64 arrivedMs = -1);
    void btnClearClick();
    void chbNoScrollClick();
    void cbViewFilterChange();
    void HandleOVReport(const QByteArray &line);
    void OVTimerTimer();
    // The monitor's source column for one received line: empty for a line without TAG block.
    QString MonitorSourceText(const QByteArray &line) const;
    void chbSourceShowClick();
    void btnPauseClick();
    // Find: the next (or previous) line in view that holds the text of edtFind.
    void FindNext(bool backwards = false);

    void SetPaused(bool paused);
    bool Paused() const;
    // The paused copy while paused, else the monitor itself.
    TMonitorView *MonitorInFront() const;
    int MatchCount() const { return FMatchCount; }
    // The View Options column beside the monitor, in global coordinates.
    QRect ViewOptionsRect() const;

    TMonitorView *RXData = nullptr;
    QPushButton *btnClear = nullptr;
    QCheckBox *chbNoScroll = nullptr;
    QCheckBox *chbTAGShow = nullptr;
    QComboBox *cbViewFilter = nullptr;
    TLamp *ldOverflow1 = nullptr;
    TLamp *ldOverflow2 = nullptr;
    QCheckBox *chbSourceShow = nullptr;
    QPushButton *btnPause = nullptr;
    QLineEdit *edtFind = nullptr;
    QTimer *OVTimer = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Connect();
    void FindTextChanged();
    void UpdatePausedNote();

    ILineSender &Sender;
    TOptionWord &OptionWord;
    const TDeviceModel &Model;
    std::function<void(QByteArrayView, qint64)> FLogShown;
    QPointer<TMonitorView> FFrozen;
    QStackedLayout *FMonitorStack = nullptr;
    QLabel *FPausedNote = nullptr;
    // While paused the note follows the lines that went by, once a second.
    QTimer *FPausedNoteTimer = nullptr;
    quint64 FLinesSeen = 0;
    quint64 FPausedAt = 0;
    int FMatchCount = 0;
};
