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
    // The order of the sinks is the order in which a line reaches them; the monitor's is first
    // (Monitor->Register).
    Answers.AddLineSink([this](const TReceivedLine &rx) {
        if (Traffic)
            Traffic->Count(rx.Line, rx.Address, rx.Source, rx.ArrivedMs);
    });
    // The NMEA 2000 device list registers the third sink when it is created (CreateOtherWindows).
    Answers.OnReport(stLDR, [this](const TReceivedLine &rx) { HandleLDRAnswer(rx.Line); });
    Answers.OnReport(stOV, [this](const TReceivedLine &rx) {
        quint32 mask = 0;
        if (Traffic && OverflowMask(rx.Line, mask))
            Traffic->OverflowReported(mask);
    });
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
