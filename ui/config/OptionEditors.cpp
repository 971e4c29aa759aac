// The editors of the configuration tabs: every user edit changes the model first and then sends
// the whole command of its group at once. Nothing waits for the device.
#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

void setPending(QLineEdit *edit, bool pending)
{
    if (!pending) {
        edit->setPalette(QPalette());
        return;
    }
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::yellow);
    edit->setPalette(p);
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A list without selection holds a code the list lacks (the device reported one we do not
// know): the field keeps the model's value, so the command sends back what the device has.
// A negative value goes out as 0, and the model follows, so that model and device agree.
void takeCode(const QComboBox *list, qint32 &field)
{
    if (list->currentIndex() >= 0)
        field = list->currentIndex();
    else if (field < 0)
        field = 0;
}

} // namespace

// ---- option bits ----

void TMainForm::OptionBoxClick(QCheckBox *box)
{
    if (UpdatingControls)
        return;
    for (const auto &[b, bit] : std::as_const(FOptionBoxes)) {
        if (b != box)
            continue;
        SetBit(Config.Options, bit, box->isChecked());
        OptionWord.SendOptionsKeepingTags();
        return;
    }
}

void TMainForm::N2KOptionBoxClick(QCheckBox *box)
{
    if (UpdatingControls)
        return;
    for (const auto &[b, bit] : std::as_const(FN2KOptionBoxes)) {
        if (b != box)
            continue;
        SetBit(Config.N2KOptions, bit, box->isChecked());
        SendSentence(ConfigCmd::N2KOptions(Config.N2KOptions));
        return;
    }
}

void TMainForm::cbModeFilterChange()
{
    if (UpdatingControls)
        return;
    SetBit(Config.Options, OptModeFilterBlock, cbModeFilter->currentIndex() == 1);
    OptionWord.SendOptionsKeepingTags();
}

void TMainForm::chbRawSTClick() { OptionBoxClick(chbRawST); }
void TMainForm::chbPrioGPSStatusClick() { OptionBoxClick(chbPrioGPSStatus); }
void TMainForm::chbCOGtoHDTClick() { OptionBoxClick(chbCOGtoHDT); }
void TMainForm::chbHDGConvClick() { OptionBoxClick(chbHDGConv); }
void TMainForm::chbRevHdngClick() { OptionBoxClick(chbRevHdng); }
void TMainForm::chbVTGConvClick() { OptionBoxClick(chbVTGConv); }
void TMainForm::chbVHWConvClick() { OptionBoxClick(chbVHWConv); }
void TMainForm::chbVWRtoMWVClick() { OptionBoxClick(chbVWRtoMWV); }
void TMainForm::chbReltoTheorWindClick() { OptionBoxClick(chbReltoTheorWind); }
void TMainForm::chbNoPinningClick() { OptionBoxClick(chbNoPinning); }
void TMainForm::chbChanTAGClick() { OptionBoxClick(chbChanTAG); }
void TMainForm::chbNmeaV15Click() { OptionBoxClick(chbNmeaV15); }
void TMainForm::chbStDepthMClick() { OptionBoxClick(chbStDepthM); }
void TMainForm::chbRevSpeedClick() { OptionBoxClick(chbRevSpeed); }
void TMainForm::chbNoDivClick() { OptionBoxClick(chbNoDiv); }
void TMainForm::chbAIStoGNSSClick() { OptionBoxClick(chbAIStoGNSS); }

// These three show or hide the Modbus and AIS MOB tabs and switch the output-2 controls.
void TMainForm::chbModbusClick()
{
    if (UpdatingControls)
        return;
    OptionBoxClick(chbModbus);
    UpdateWindow();
}

void TMainForm::chbModbusErrorClick()
{
    if (UpdatingControls)
        return;
    OptionBoxClick(chbModbusError);
    UpdateWindow();
}

void TMainForm::chbAISMobAlarmClick()
{
    if (UpdatingControls)
        return;
    OptionBoxClick(chbAISMobAlarm);
    UpdateWindow();
}

void TMainForm::chbTxRMCClick() { N2KOptionBoxClick(chbTxRMC); }
void TMainForm::chbTxGGAClick() { N2KOptionBoxClick(chbTxGGA); }
void TMainForm::chbTxGLLClick() { N2KOptionBoxClick(chbTxGLL); }
void TMainForm::chbTxVTGClick() { N2KOptionBoxClick(chbTxVTG); }
void TMainForm::chbTxRMBClick() { N2KOptionBoxClick(chbTxRMB); }
void TMainForm::chbTxAPBClick() { N2KOptionBoxClick(chbTxAPB); }
void TMainForm::chbTxXTEClick() { N2KOptionBoxClick(chbTxXTE); }
void TMainForm::chbTxZDAClick() { N2KOptionBoxClick(chbTxZDA); }
void TMainForm::chbGNSS10HzClick() { N2KOptionBoxClick(chbGNSS10Hz); }
void TMainForm::chbConvUnknownPGNsClick() { N2KOptionBoxClick(chbConvUnknownPGNs); }
void TMainForm::chbConvAllPGNsClick() { N2KOptionBoxClick(chbConvAllPGNs); }

void TMainForm::rbDepthClick()
{
    if (UpdatingControls)
        return;
    SetBit(Config.N2KOptions, N2KOptDBT, rbDBT->isChecked());
    SendSentence(ConfigCmd::N2KOptions(Config.N2KOptions));
}

// ---- routing of the inputs to the outputs ----

void TMainForm::chbRouteClick()
{
    if (UpdatingControls)
        return;
    // Only the bits with a box change; the others go out as they were read.
    const auto out1 = RouteBoxesOut1();
    const auto out2 = RouteBoxesOut2();
    for (size_t i = 0; i < 6; ++i) {
        SetBit(Config.RouteOut1, RouteBoxBits[i], out1[i]->isChecked());
        SetBit(Config.RouteOut2, RouteBoxBits[i], out2[i]->isChecked());
    }
    takeCode(cbModeOut1, Config.ModeOut1);
    takeCode(cbModeOut2, Config.ModeOut2);
    SendSentence(ConfigCmd::Routing(Config));
    UpdateWindow();
}

// ---- lists ----

void TMainForm::cbBaudIOChange(QComboBox *sender)
{
    // Input 4 and output 1 are one port.
    if (sender == cbBaudOut1 && cbBaudOut1->currentIndex() >= 0)
        cbBaudIn4->setCurrentIndex(cbBaudOut1->currentIndex());
    else if (sender == cbBaudIn4 && cbBaudIn4->currentIndex() >= 0)
        cbBaudOut1->setCurrentIndex(cbBaudIn4->currentIndex());
    takeCode(cbBaudIn1, Config.BaudIn1);
    takeCode(cbBaudIn2, Config.BaudIn2);
    takeCode(cbBaudIn3, Config.BaudIn3);
    takeCode(cbBaudIn4, Config.BaudIn4Out1);
    takeCode(cbBaudOut2, Config.BaudOut2);
    SendSentence(ConfigCmd::Speeds(Config));
}

void TMainForm::cbPrioChange()
{
    if (UpdatingControls)
        return;
    const auto prio = PrioInLists();
    for (size_t i = 0; i < 4; ++i)
        takeCode(prio[i], Config.PrioIn[i]);
    takeCode(cbPrioN2K, Config.PrioN2K);
    SendSentence(ConfigCmd::Priorities(Config));
}

void TMainForm::cbPrioTimeoutChange()
{
    if (UpdatingControls)
        return;
    takeCode(cbPrioTimeout, Config.PrioTimeout);
    // The host-speed field stays empty: a speed sent along would move the device's host port.
    SendSentence(ConfigCmd::PrioTimeoutOnly(Config.PrioTimeout));
}

void TMainForm::cbModeInChange()
{
    const auto modes = ModeInLists();
    for (size_t i = 0; i < 4; ++i)
        takeCode(modes[i], Config.ModeIn[i]);
    SendSentence(ConfigCmd::InputModes(Config));
    // Kept for the next whole option mask; the device learns the mode from the IN command.
    SetBit(Config.Options, OptIn1SeaTalk, Config.ModeIn[0] == InputModeSeaTalk);
    UpdateWindow();
}

void TMainForm::cbDevFuncInChange()
{
    const auto funcs = DevFuncLists();
    for (size_t i = 0; i < GatewayDeviceCount; ++i)
        takeCode(funcs[i], Config.DevFunc[i]);
    SendSentence(ConfigCmd::DeviceFunctions(Config));
    UpdateWindow();
}

// ---- text fields: yellow while typed, sent as a group on Enter ----

void TMainForm::edtTalkIDKeyPress(QLineEdit *sender, int key)
{
    setPending(sender, true);
    if (!isEnter(key))
        return;
    const QList<QLineEdit *> edits = TalkerIdEdits();
    for (QLineEdit *edit : edits)
        setPending(edit, false);
    for (int i = 0; i < 5; ++i)
        Config.TalkerId[i] = edits[i]->text().left(2);
    SendSentence(ConfigCmd::TalkerIds(Config));
    sender->deselect();
}

void TMainForm::edtDIKeyPress(QLineEdit *sender, int key)
{
    setPending(sender, true);
    if (!isEnter(key))
        return;
    const auto edits = DevInstEdits();
    for (QLineEdit *edit : edits)
        setPending(edit, false);
    for (size_t i = 0; i < GatewayDeviceCount; ++i) {
        qint32 value = 0;
        if (!ReadDecimal(edits[i]->text().toLatin1(), value)) {
            // The fields before this one keep their new instances; nothing is sent.
            Ui->Error(QStringLiteral("'%1' is not a valid integer value").arg(edits[i]->text()));
            return;
        }
        // The device takes instances 0 to 251; a larger one keeps the old instance.
        if (value >= 0 && value <= MaxDeviceInstance)
            Config.DevInst[i] = value;
    }
    SendSentence(ConfigCmd::DeviceInstances(Config));
    sender->deselect();
}

// ---- frame pieces of the configuration ----

void TMainForm::miResetFactorySettingsClick()
{
    if (Ui->AskYesNo(QStringLiteral("This will restore the factory settings\rof the multiplexer. "
                                    "Do you really want to proceed?"),
                     QStringLiteral("QVL-Config-3")))
        SendSentence(ConfigCmd::ResetFactory());
    btnReadConfigClick();
}

// The NMEA 2000 device list belongs to its own window (tools/N2K); it is opened from here once
// that window can scan the network.
