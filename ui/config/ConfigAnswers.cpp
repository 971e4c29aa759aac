// The configuration answers of a read.
#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmeadefs.h"
#include "ui/MonitorView.h"
#include "ui/UiServices.h"
#include "core/VersionCheck.h"
#include "ui/tables/BaseGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

void TMainForm::ApplyCapabilities(const QByteArray &text)
{
    quint32 word = 0;
    if (!ReadHex(text, word)) {
        Ui->ShowMessage(QStringLiteral("Unable to read Kestrimo capabilities!"));
        return;
    }
    Capabilities = quint16(word);
    // Another family: keep reading, but HostInterface stays unset, so the window stays closed.
    if ((Capabilities & CapFamilyMask) != CapFamilySupported) {
        Ui->Warning(QStringLiteral("This version of QVLConfig does not support\rthe connected multiplexer."),
                    QStringLiteral("QVLConfig"));
        return;
    }
    RouteGrid->SetChannel(TRouteGrid::chWiFi, false);
    HostInterface = Capabilities & CapHostMask;
    if (HostInterface == hiNoSpeed) {
        cbBaudHost->setEnabled(false);
    } else if (HostInterface == hiWiFi) {
        cbBaudHost->setEnabled(false);
        RouteGrid->SetChannel(TRouteGrid::chWiFi, true);
    }
    const bool n2k = Capabilities & CapN2K;
    RouteGrid->SetChannel(TRouteGrid::chN2K, n2k);
    PageControl->setTabVisible(PageControl->indexOf(tabN2K), n2k);
    RouteGrid->viewport()->update();
}

void TMainForm::ParameterError(const QByteArray &line)
{
    // The sentence without its line end: the box shows it, not the framing.
    QByteArray sentence = line;
    while (sentence.endsWith('\n') || sentence.endsWith('\r'))
        sentence.chop(1);
    Ui->ShowMessage(QStringLiteral("Error in received parameter:\r") + QString::fromLatin1(sentence));
}

void TMainForm::TakeAnswer(int type, const QByteArray &line, TAnswerResult result)
{
    ReadTally.Note(type, result);
    if (result == TAnswerResult::ConversionFailed)
        ParameterError(line);
}

// Each handler stores what converts, in field order; the first field that does not convert stops
// it with one message for the sentence. The controls are filled once, when the read ends.
void TMainForm::HandleCFAnswer(const QByteArray &line)
{
    TakeAnswer(stCF, line, ConfigAnswer::CF(line, Config));
}

void TMainForm::HandleDRAnswer(const QByteArray &line)
{
    TakeAnswer(stDR, line, ConfigAnswer::DR(line, Config));
}

void TMainForm::HandleIDAnswer(const QByteArray &line)
{
    TakeAnswer(stID, line, ConfigAnswer::ID(line, Config));
}

void TMainForm::HandleSPAnswer(const QByteArray &line)
{
    TakeAnswer(stSP, line, ConfigAnswer::SP(line, Config));
}

void TMainForm::HandleOPAnswer(const QByteArray &line)
{
    TakeAnswer(stOP, line, ConfigAnswer::OP(line, Config));
}

void TMainForm::HandlePRAnswer(const QByteArray &line)
{
    TakeAnswer(stPR, line, ConfigAnswer::PR(line, Config));
}

void TMainForm::HandleINAnswer(const QByteArray &line)
{
    TakeAnswer(stIN, line, ConfigAnswer::IN(line, Config));
}

void TMainForm::HandleUIAnswer(const QByteArray &line)
{
    TakeAnswer(stUI, line, ConfigAnswer::UI(line, Config));
}

void TMainForm::HandleNDAnswer(const QByteArray &line)
{
    TakeAnswer(stND, line, ConfigAnswer::ND(line, Config));
}

void TMainForm::HandleNFAnswer(const QByteArray &line)
{
    TakeAnswer(stNF, line, ConfigAnswer::NF(line, Config));
}

void TMainForm::HandleNOAnswer(const QByteArray &line)
{
    TakeAnswer(stNO, line, ConfigAnswer::NO(line, Config));
}

void TMainForm::HandleNAAnswer(const QByteArray &line)
{
    // The source addresses are not kept: they only label the device rows.
    std::array<QString, 6> texts;
    const TAnswerResult result = ConfigAnswer::NA(line, texts);
    TakeAnswer(stNA, line, result);
    if (result != TAnswerResult::Stored)
        return;
    const QList<QLabel *> labels = SourceAddressLabels();
    for (int i = 0; i < 6; ++i)
        labels[i]->setText(texts[size_t(i)]);
}
