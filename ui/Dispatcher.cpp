// Who takes a received line (the answer table's sinks and reports), and the overflow lamps and view filter.
#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Comms.h"
#include "core/DeviceSession.h"
#include "core/Kestrimo3.h"
#include "ui/Lamp.h"
#include "ui/MonitorView.h"
#include "core/Nmea.h"
#include "core/Nmeadefs.h"
#include "ui/UiServices.h"
#include "ui/tables/BaseGrid.h"
#include "ui/tools/N2K.h"
#include "ui/tools/NetworkTools.h"
#include "ui/tools/ProgressForm.h"
#include "ui/traffic/TrafficInsight.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QMutexLocker>
#include <QTimer>

#include <utility>

void TMainForm::RegisterAnswers()
{
    // The order of the sinks is the order in which a line reaches them.
    Answers.AddLineSink([this](const TReceivedLine &rx) {
        if (!rx.Line.contains("PZRTSTAT")
            && (ViewFilter == 0 || rx.Source == -1 || rx.Source == ViewFilter
                || (rx.Source >= 1000 && ViewFilter == 5)))
            ShowInMonitor(rx.Line);
    });
    Answers.AddLineSink([this](const TReceivedLine &rx) {
        if (Traffic)
            Traffic->Count(rx.Line, rx.Address, rx.Source, rx.ArrivedMs);
    });
    // The NMEA 2000 device list registers the third sink when it is created (CreateOtherWindows).
    Answers.OnReport(stLDR, [this](const TReceivedLine &rx) { HandleLDRAnswer(rx.Line); });
    Answers.OnReport(stOV, [this](const TReceivedLine &rx) { HandleOVReport(rx.Line); });
    Answers.OnReport(stSTAT, [this](const TReceivedLine &rx) { Tools->HandleSTATReport(rx.Line); });
    Answers.OnReport(stVER, [this](const TReceivedLine &rx) { NoteVersionAnswer(rx.Line); });

    // The handlers note their own result in the read's tally (TakeAnswer).
    using THandler = void (TMainForm::*)(const QByteArray &);
    const std::pair<int, THandler> answers[] = {
        {stCF, &TMainForm::HandleCFAnswer}, {stDR, &TMainForm::HandleDRAnswer},
        {stID, &TMainForm::HandleIDAnswer}, {stSP, &TMainForm::HandleSPAnswer},
        {stOP, &TMainForm::HandleOPAnswer}, {stPR, &TMainForm::HandlePRAnswer},
        {stIN, &TMainForm::HandleINAnswer}, {stUI, &TMainForm::HandleUIAnswer},
        {stNA, &TMainForm::HandleNAAnswer}, {stND, &TMainForm::HandleNDAnswer},
        {stNF, &TMainForm::HandleNFAnswer}, {stNO, &TMainForm::HandleNOAnswer},
        {stFL, &TMainForm::HandleFLAnswer}, {stMB, &TMainForm::HandleMBAnswer},
        {stMOB, &TMainForm::HandleMOBAnswer}};
    for (const auto &[type, handler] : answers)
        Answers.OnAnswer(type, [this, handler](const TReceivedLine &rx) {
            (this->*handler)(rx.Line);
            return TAnswerResult::Stored;
        });
}

void TMainForm::HandleOVReport(const QByteArray &line)
{
    QByteArray field;
    if (GetField(line, 1, field) <= 0)
        return;
    quint32 mask = 0;
    if (!ReadHex(field, mask))
        return;
    if (mask & 1)
        ldOverflow1->SetOn(true);
    if (mask & 2)
        ldOverflow2->SetOn(true);
    if (Traffic)
        Traffic->OverflowReported(mask);
    // The period is not restarted by later reports: a lamp stays lit 0 to 500 ms.
    if (!OVTimer->isActive()) {
        OVTimer->setInterval(500);
        OVTimer->start();
    }
}

void TMainForm::OVTimerTimer()
{
    ldOverflow1->SetOn(false);
    ldOverflow2->SetOn(false);
}

void TMainForm::cbViewFilterChange()
{
    ViewFilter = qMax(cbViewFilter->currentIndex(), 0);
    if (ViewFilter == 0) {
        // Restores the device's own TAG setting, unless a route capture still needs the blocks.
        if (!TagBlocksNeeded())
            SendOptionWord();
    } else
        SendSentence(ConfigCmd::OptionBit(OptChanTAG, 1));
}
