// The configuration answers of a read.
#include "ui/config/ConfigTabs.h"

#include "ui/MainForm.h"

#include "core/AnswerTable.h"
#include "ui/DeviceModel.h"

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

// Takes the device's capability word as hex text and fits the window to it: host speed box, WiFi
// and N2K channels of the route grid, and the N2K tab. The family is checked before anything in
// the window is changed.
void TConfigTabs::ApplyCapabilities(const QByteArray &text)
{
    quint32 word = 0;
    // Text that is not hex ends here, with the Model's earlier capabilities and host interface
    // untouched.
    if (!ReadHex(text, word)) {
        Ui.ShowMessage(QStringLiteral("Unable to read Kestrimo capabilities!"));
        return;
    }
    // Only the low 16 bits are kept: 0x12345 would be stored as 0x2345. The word is stored even
    // when the family check below refuses the device.
    Model.Capabilities = quint16(word);
    // Another family: keep reading, but HostInterface stays unset, so the window stays closed.
    if ((Model.Capabilities & CapFamilyMask) != CapFamilySupported) {
        Ui.Warning(QStringLiteral("This version of QVL-Config-3 does not support\rthe connected multiplexer."),
                   QStringLiteral("QVL-Config-3"));
        return;
    }
    // WiFi is switched off first and on again only for a WiFi host, so a device without it does
    // not inherit the channel from the one read before.
    Form.Tables->RouteGrid->SetChannel(TRouteGrid::chWiFi, false);
    Model.HostInterface = Model.Capabilities & CapHostMask;
    if (Model.HostInterface == hiNoSpeed) {
        Form.Connection->cbBaudHost->setEnabled(false);
    } else if (Model.HostInterface == hiWiFi) {
        Form.Connection->cbBaudHost->setEnabled(false);
        Form.Tables->RouteGrid->SetChannel(TRouteGrid::chWiFi, true);
    }
    // Any set bit under the mask counts as true; the same flag drives the grid channel and the
    // tab, so the two agree.
    const bool n2k = Model.Capabilities & CapN2K;
    Form.Tables->RouteGrid->SetChannel(TRouteGrid::chN2K, n2k);
    Form.PageControl->setTabVisible(Form.PageControl->indexOf(tabN2K), n2k);
    Form.Tables->RouteGrid->viewport()->update();
}

// Connects each sentence type to its handler. The stored callbacks hold this, so the tabs must
// live as long as the table may call them.
void TConfigTabs::Register(TAnswerTable &answers)
{
    // The handlers note their own result in the read's tally (TakeAnswer).
    using THandler = void (TConfigTabs::*)(const QByteArray &);
    // Member function pointers let one loop register all the types; a new answer type needs a line
    // here as well as its handler.
    const std::pair<int, THandler> handlers[] = {
        {stCF, &TConfigTabs::HandleCFAnswer}, {stDR, &TConfigTabs::HandleDRAnswer},
        {stID, &TConfigTabs::HandleIDAnswer}, {stSP, &TConfigTabs::HandleSPAnswer},
        {stOP, &TConfigTabs::HandleOPAnswer}, {stPR, &TConfigTabs::HandlePRAnswer},
        {stIN, &TConfigTabs::HandleINAnswer}, {stUI, &TConfigTabs::HandleUIAnswer},
        {stNA, &TConfigTabs::HandleNAAnswer}, {stND, &TConfigTabs::HandleNDAnswer},
        {stNF, &TConfigTabs::HandleNFAnswer}, {stNO, &TConfigTabs::HandleNOAnswer}};
    for (const auto &[type, handler] : handlers)
        answers.OnAnswer(type, [this, handler](const TReceivedLine &rx) {
            (this->*handler)(rx.Line);
            // Stored is returned whatever the conversion gave; the real result has already gone to
            // Model.ReadTally through TakeAnswer.
            return TAnswerResult::Stored;
        });
}

void TConfigTabs::ParameterError(const QByteArray &line)
{
    // The sentence without its line end: the box shows it, not the framing.
    QByteArray sentence = line;
    // Both characters are tested on each pass, so CR LF, a lone CR or LF, and repeated line ends
    // all go. An empty line ends the loop at once.
    while (sentence.endsWith('\n') || sentence.endsWith('\r'))
        sentence.chop(1);
    // Latin-1 gives every byte a character, so a garbled sentence can still be shown.
    Ui.ShowMessage(QStringLiteral("Error in received parameter:\r") + QString::fromLatin1(sentence));
}

// The common end of the handlers: the result is counted first, then a failed conversion is shown
// with its sentence. Other results are counted without a message.
void TConfigTabs::TakeAnswer(int type, const QByteArray &line, TAnswerResult result)
{
    Model.ReadTally.Note(type, result);
    if (result == TAnswerResult::ConversionFailed)
        ParameterError(line);
}

// Each handler stores what converts, in field order; the first field that does not convert stops
// it with one message for the sentence. The controls are filled once, when the read ends.
void TConfigTabs::HandleCFAnswer(const QByteArray &line)
{
    // The conversion runs before TakeAnswer is entered, so Model.Config already holds the
    // converted fields when the result is counted. The handlers below work the same way, except
    // the one for NA.
    TakeAnswer(stCF, line, ConfigAnswer::CF(line, Model.Config));
}

void TConfigTabs::HandleDRAnswer(const QByteArray &line)
{
    TakeAnswer(stDR, line, ConfigAnswer::DR(line, Model.Config));
}

void TConfigTabs::HandleIDAnswer(const QByteArray &line)
{
    TakeAnswer(stID, line, ConfigAnswer::ID(line, Model.Config));
}

void TConfigTabs::HandleSPAnswer(const QByteArray &line)
{
    TakeAnswer(stSP, line, ConfigAnswer::SP(line, Model.Config));
}

void TConfigTabs::HandleOPAnswer(const QByteArray &line)
{
    TakeAnswer(stOP, line, ConfigAnswer::OP(line, Model.Config));
}

void TConfigTabs::HandlePRAnswer(const QByteArray &line)
{
    TakeAnswer(stPR, line, ConfigAnswer::PR(line, Model.Config));
}

void TConfigTabs::HandleINAnswer(const QByteArray &line)
{
    TakeAnswer(stIN, line, ConfigAnswer::IN(line, Model.Config));
}

void TConfigTabs::HandleUIAnswer(const QByteArray &line)
{
    TakeAnswer(stUI, line, ConfigAnswer::UI(line, Model.Config));
}

void TConfigTabs::HandleNDAnswer(const QByteArray &line)
{
    TakeAnswer(stND, line, ConfigAnswer::ND(line, Model.Config));
}

void TConfigTabs::HandleNFAnswer(const QByteArray &line)
{
    TakeAnswer(stNF, line, ConfigAnswer::NF(line, Model.Config));
}

void TConfigTabs::HandleNOAnswer(const QByteArray &line)
{
    TakeAnswer(stNO, line, ConfigAnswer::NO(line, Model.Config));
}

void TConfigTabs::HandleNAAnswer(const QByteArray &line)
{
    // The source addresses are not kept: they only label the device rows.
    std::array<QString, 6> texts;
    // The texts go into a local array first, so the labels are touched only after the whole
    // sentence has converted.
    const TAnswerResult result = ConfigAnswer::NA(line, texts);
    TakeAnswer(stNA, line, result);
    // On any other result the labels keep their former texts; TakeAnswer has already counted it.
    if (result != TAnswerResult::Stored)
        return;
    // Labels and texts are matched by position, so SourceAddressLabels must give at least six
    // labels, in the order of the sentence's fields.
    const QList<QLabel *> labels = SourceAddressLabels();
    for (int i = 0; i < 6; ++i)
        labels[i]->setText(texts[size_t(i)]);
}
