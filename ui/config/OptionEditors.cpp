// The editors of the configuration tabs: every user edit changes the model first and then sends
// the whole command of its group at once. Nothing waits for the device.
#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "ui/UiServices.h"
#include "ui/config/EditorHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace ConfigEditing;

void TMainForm::ConnectEditors()
{
    // Captions and bits of the option boxes come from the code tables.
    for (const TOptionBit &o : GeneralOptionBits) {
        auto *box = findChild<QCheckBox *>(QLatin1String(o.Control));
        if (!box)
            continue;
        box->setText(QLatin1String(o.Caption));
        ConfigTabs->FOptionBoxes.append({box, o.Bit});
    }
    for (const TOptionBit &o : N2KOptionBits) {
        auto *box = findChild<QCheckBox *>(QLatin1String(o.Control));
        if (!box)
            continue;
        box->setText(QLatin1String(o.Caption));
        ConfigTabs->FN2KOptionBoxes.append({box, o.Bit});
    }

    auto slot = [this](void (TMainForm::*handler)()) {
        return [this, handler] { Guarded([&] { (this->*handler)(); }); };
    };
    auto click = [&](QAbstractButton *button, void (TMainForm::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, slot(handler));
    };
    // activated: only the user's own choice, never a change the program makes.
    auto choose = [&](QComboBox *box, void (TMainForm::*handler)()) {
        connect(box, &QComboBox::activated, this, slot(handler));
    };

    choose(cbModeFilter, &TMainForm::cbModeFilterChange);
    click(ConfigTabs->chbRawST, &TMainForm::chbRawSTClick);
    click(ConfigTabs->chbPrioGPSStatus, &TMainForm::chbPrioGPSStatusClick);
    click(ConfigTabs->chbCOGtoHDT, &TMainForm::chbCOGtoHDTClick);
    click(ConfigTabs->chbHDGConv, &TMainForm::chbHDGConvClick);
    click(ConfigTabs->chbRevHdng, &TMainForm::chbRevHdngClick);
    click(ConfigTabs->chbVTGConv, &TMainForm::chbVTGConvClick);
    click(ConfigTabs->chbVHWConv, &TMainForm::chbVHWConvClick);
    click(ConfigTabs->chbVWRtoMWV, &TMainForm::chbVWRtoMWVClick);
    click(ConfigTabs->chbReltoTheorWind, &TMainForm::chbReltoTheorWindClick);
    click(ConfigTabs->chbNoPinning, &TMainForm::chbNoPinningClick);
    click(ConfigTabs->chbChanTAG, &TMainForm::chbChanTAGClick);
    click(ConfigTabs->chbNmeaV15, &TMainForm::chbNmeaV15Click);
    click(ConfigTabs->chbModbus, &TMainForm::chbModbusClick);
    click(chbModbusError, &TMainForm::chbModbusErrorClick);
    click(ConfigTabs->chbAISMobAlarm, &TMainForm::chbAISMobAlarmClick);
    click(ConfigTabs->chbStDepthM, &TMainForm::chbStDepthMClick);
    click(ConfigTabs->chbRevSpeed, &TMainForm::chbRevSpeedClick);
    click(ConfigTabs->chbNoDiv, &TMainForm::chbNoDivClick);
    click(ConfigTabs->chbAIStoGNSS, &TMainForm::chbAIStoGNSSClick);
    click(ConfigTabs->chbTxRMC, &TMainForm::chbTxRMCClick);
    click(ConfigTabs->chbTxGGA, &TMainForm::chbTxGGAClick);
    click(ConfigTabs->chbTxGLL, &TMainForm::chbTxGLLClick);
    click(ConfigTabs->chbTxVTG, &TMainForm::chbTxVTGClick);
    click(ConfigTabs->chbTxRMB, &TMainForm::chbTxRMBClick);
    click(ConfigTabs->chbTxAPB, &TMainForm::chbTxAPBClick);
    click(ConfigTabs->chbTxXTE, &TMainForm::chbTxXTEClick);
    click(ConfigTabs->chbTxZDA, &TMainForm::chbTxZDAClick);
    click(ConfigTabs->rbDPT, &TMainForm::rbDepthClick);
    click(ConfigTabs->rbDBT, &TMainForm::rbDepthClick);
    click(ConfigTabs->chbGNSS10Hz, &TMainForm::chbGNSS10HzClick);
    click(ConfigTabs->chbConvUnknownPGNs, &TMainForm::chbConvUnknownPGNsClick);
    click(ConfigTabs->chbConvAllPGNs, &TMainForm::chbConvAllPGNsClick);

    for (QCheckBox *box : ConfigTabs->RouteBoxesOut1())
        click(box, &TMainForm::chbRouteClick);
    for (QCheckBox *box : ConfigTabs->RouteBoxesOut2())
        click(box, &TMainForm::chbRouteClick);
    choose(ConfigTabs->cbModeOut1, &TMainForm::chbRouteClick);
    choose(ConfigTabs->cbModeOut2, &TMainForm::chbRouteClick);

    for (QComboBox *box : {ConfigTabs->cbBaudIn1, ConfigTabs->cbBaudIn2, ConfigTabs->cbBaudIn3, ConfigTabs->cbBaudIn4, ConfigTabs->cbBaudOut1, ConfigTabs->cbBaudOut2})
        connect(box, &QComboBox::activated, this,
                [this, box] { Guarded([&] { cbBaudIOChange(box); }); });
    for (QComboBox *box : {ConfigTabs->cbPrioIn1, ConfigTabs->cbPrioIn2, ConfigTabs->cbPrioIn3, ConfigTabs->cbPrioIn4, ConfigTabs->cbPrioN2K})
        choose(box, &TMainForm::cbPrioChange);
    choose(ConfigTabs->cbPrioTimeout, &TMainForm::cbPrioTimeoutChange);
    for (QComboBox *box : ConfigTabs->ModeInLists())
        choose(box, &TMainForm::cbModeInChange);
    for (QComboBox *box : ConfigTabs->DevFuncLists())
        choose(box, &TMainForm::cbDevFuncInChange);

    auto *talkerKeys =
        new TKeyPressFilter(this, [this](QLineEdit *e, int k) { edtTalkIDKeyPress(e, k); });
    for (QLineEdit *edit : ConfigTabs->TalkerIdEdits())
        edit->installEventFilter(talkerKeys);
    auto *instanceKeys = new TKeyPressFilter(this, [this](QLineEdit *e, int k) { edtDIKeyPress(e, k); });
    for (QLineEdit *edit : ConfigTabs->DevInstEdits())
        edit->installEventFilter(instanceKeys);

    click(ConfigTabs->btnN2KDeviceList, &TMainForm::btnShowN2KDevicesClick);
}

// ---- option bits ----

void TMainForm::OptionBoxClick(QCheckBox *box)
{
    if (UpdatingControls)
        return;
    for (const auto &[b, bit] : std::as_const(ConfigTabs->FOptionBoxes)) {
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
    for (const auto &[b, bit] : std::as_const(ConfigTabs->FN2KOptionBoxes)) {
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

void TMainForm::chbRawSTClick() { OptionBoxClick(ConfigTabs->chbRawST); }
void TMainForm::chbPrioGPSStatusClick() { OptionBoxClick(ConfigTabs->chbPrioGPSStatus); }
void TMainForm::chbCOGtoHDTClick() { OptionBoxClick(ConfigTabs->chbCOGtoHDT); }
void TMainForm::chbHDGConvClick() { OptionBoxClick(ConfigTabs->chbHDGConv); }
void TMainForm::chbRevHdngClick() { OptionBoxClick(ConfigTabs->chbRevHdng); }
void TMainForm::chbVTGConvClick() { OptionBoxClick(ConfigTabs->chbVTGConv); }
void TMainForm::chbVHWConvClick() { OptionBoxClick(ConfigTabs->chbVHWConv); }
void TMainForm::chbVWRtoMWVClick() { OptionBoxClick(ConfigTabs->chbVWRtoMWV); }
void TMainForm::chbReltoTheorWindClick() { OptionBoxClick(ConfigTabs->chbReltoTheorWind); }
void TMainForm::chbNoPinningClick() { OptionBoxClick(ConfigTabs->chbNoPinning); }
void TMainForm::chbChanTAGClick() { OptionBoxClick(ConfigTabs->chbChanTAG); }
void TMainForm::chbNmeaV15Click() { OptionBoxClick(ConfigTabs->chbNmeaV15); }
void TMainForm::chbStDepthMClick() { OptionBoxClick(ConfigTabs->chbStDepthM); }
void TMainForm::chbRevSpeedClick() { OptionBoxClick(ConfigTabs->chbRevSpeed); }
void TMainForm::chbNoDivClick() { OptionBoxClick(ConfigTabs->chbNoDiv); }
void TMainForm::chbAIStoGNSSClick() { OptionBoxClick(ConfigTabs->chbAIStoGNSS); }

// These three show or hide the Modbus and AIS MOB tabs and switch the output-2 controls.
void TMainForm::chbModbusClick()
{
    if (UpdatingControls)
        return;
    OptionBoxClick(ConfigTabs->chbModbus);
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
    OptionBoxClick(ConfigTabs->chbAISMobAlarm);
    UpdateWindow();
}

void TMainForm::chbTxRMCClick() { N2KOptionBoxClick(ConfigTabs->chbTxRMC); }
void TMainForm::chbTxGGAClick() { N2KOptionBoxClick(ConfigTabs->chbTxGGA); }
void TMainForm::chbTxGLLClick() { N2KOptionBoxClick(ConfigTabs->chbTxGLL); }
void TMainForm::chbTxVTGClick() { N2KOptionBoxClick(ConfigTabs->chbTxVTG); }
void TMainForm::chbTxRMBClick() { N2KOptionBoxClick(ConfigTabs->chbTxRMB); }
void TMainForm::chbTxAPBClick() { N2KOptionBoxClick(ConfigTabs->chbTxAPB); }
void TMainForm::chbTxXTEClick() { N2KOptionBoxClick(ConfigTabs->chbTxXTE); }
void TMainForm::chbTxZDAClick() { N2KOptionBoxClick(ConfigTabs->chbTxZDA); }
void TMainForm::chbGNSS10HzClick() { N2KOptionBoxClick(ConfigTabs->chbGNSS10Hz); }
void TMainForm::chbConvUnknownPGNsClick() { N2KOptionBoxClick(ConfigTabs->chbConvUnknownPGNs); }
void TMainForm::chbConvAllPGNsClick() { N2KOptionBoxClick(ConfigTabs->chbConvAllPGNs); }

void TMainForm::rbDepthClick()
{
    if (UpdatingControls)
        return;
    SetBit(Config.N2KOptions, N2KOptDBT, ConfigTabs->rbDBT->isChecked());
    SendSentence(ConfigCmd::N2KOptions(Config.N2KOptions));
}

// ---- routing of the inputs to the outputs ----

void TMainForm::chbRouteClick()
{
    if (UpdatingControls)
        return;
    // Only the bits with a box change; the others go out as they were read.
    const auto out1 = ConfigTabs->RouteBoxesOut1();
    const auto out2 = ConfigTabs->RouteBoxesOut2();
    for (size_t i = 0; i < 6; ++i) {
        SetBit(Config.RouteOut1, TConfigTabs::RouteBoxBits[i], out1[i]->isChecked());
        SetBit(Config.RouteOut2, TConfigTabs::RouteBoxBits[i], out2[i]->isChecked());
    }
    takeCode(ConfigTabs->cbModeOut1, Config.ModeOut1);
    takeCode(ConfigTabs->cbModeOut2, Config.ModeOut2);
    SendSentence(ConfigCmd::Routing(Config));
    UpdateWindow();
}

// ---- lists ----

void TMainForm::cbBaudIOChange(QComboBox *sender)
{
    // Input 4 and output 1 are one port.
    if (sender == ConfigTabs->cbBaudOut1 && ConfigTabs->cbBaudOut1->currentIndex() >= 0)
        ConfigTabs->cbBaudIn4->setCurrentIndex(ConfigTabs->cbBaudOut1->currentIndex());
    else if (sender == ConfigTabs->cbBaudIn4 && ConfigTabs->cbBaudIn4->currentIndex() >= 0)
        ConfigTabs->cbBaudOut1->setCurrentIndex(ConfigTabs->cbBaudIn4->currentIndex());
    takeCode(ConfigTabs->cbBaudIn1, Config.BaudIn1);
    takeCode(ConfigTabs->cbBaudIn2, Config.BaudIn2);
    takeCode(ConfigTabs->cbBaudIn3, Config.BaudIn3);
    takeCode(ConfigTabs->cbBaudIn4, Config.BaudIn4Out1);
    takeCode(ConfigTabs->cbBaudOut2, Config.BaudOut2);
    SendSentence(ConfigCmd::Speeds(Config));
}

void TMainForm::cbPrioChange()
{
    if (UpdatingControls)
        return;
    const auto prio = ConfigTabs->PrioInLists();
    for (size_t i = 0; i < 4; ++i)
        takeCode(prio[i], Config.PrioIn[i]);
    takeCode(ConfigTabs->cbPrioN2K, Config.PrioN2K);
    SendSentence(ConfigCmd::Priorities(Config));
}

void TMainForm::cbPrioTimeoutChange()
{
    if (UpdatingControls)
        return;
    takeCode(ConfigTabs->cbPrioTimeout, Config.PrioTimeout);
    // The host-speed field stays empty: a speed sent along would move the device's host port.
    SendSentence(ConfigCmd::PrioTimeoutOnly(Config.PrioTimeout));
}

void TMainForm::cbModeInChange()
{
    const auto modes = ConfigTabs->ModeInLists();
    for (size_t i = 0; i < 4; ++i)
        takeCode(modes[i], Config.ModeIn[i]);
    SendSentence(ConfigCmd::InputModes(Config));
    // Kept for the next whole option mask; the device learns the mode from the IN command.
    SetBit(Config.Options, OptIn1SeaTalk, Config.ModeIn[0] == InputModeSeaTalk);
    UpdateWindow();
}

void TMainForm::cbDevFuncInChange()
{
    const auto funcs = ConfigTabs->DevFuncLists();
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
    const QList<QLineEdit *> edits = ConfigTabs->TalkerIdEdits();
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
    const auto edits = ConfigTabs->DevInstEdits();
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

void TMainForm::cbBaudHostChange()
{
    const int code = cbBaudHost->currentIndex();
    if (code < 0)
        return;
    SendSentence(ConfigCmd::HostSpeed(code));
    // Give the device time to switch its port before anything else goes out.
    Pause(100);
    SaveSettings(false);
}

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
