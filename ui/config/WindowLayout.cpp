// Bringing the main window in line with port, connection, command state, capabilities and model.
#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "core/Nmea.h"
#include "ui/tables/BaseGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// A code that the list does not have leaves it without a selection.
void select(QComboBox *box, qint32 code)
{
    box->setCurrentIndex(code >= 0 && code < box->count() ? code : -1);
}

} // namespace

void TMainForm::UpdateWindow()
{
    UpdatingControls = true;
    ApplyPortChoiceLayout();
    if (!ChannelOpen()) {
        ApplyConnectionFace();
        return; // the flag stays raised: no editor acts while no device is connected
    }
    ApplyConnectionFace();

    switch (CommandState) {
    case 2: // route capture
        btnReadConfig->setEnabled(false);
        Tables->ApplyCaptureFace(CommandState);
        break;
    case 9: // firmware update finished: the device may have told a new version
        StatusPanel(0)->setText(QStringLiteral("Device: ") + DeviceName);
        StatusPanel(1)->setText(QStringLiteral("Version: ") + FirmwareVersion);
        StatusPanel(2)->setText(QStringLiteral("Serial: ") + SerialNumber);
        break;
    case 0:
        Tables->ApplyCaptureFace(CommandState);
        if (ControlsEnabled)
            ApplyConfigLayout();
        FillConfigControls();
        break;
    default:
        break;
    }
    UpdatingControls = false;
}

void TMainForm::ApplyConfigLayout()
{
    const bool n2k = Capabilities & CapN2K;
    lblN2KInput->setEnabled(n2k);
    chbRouteN2KOut1->setVisible(n2k);
    chbRouteN2KOut2->setVisible(n2k);

    // Modbus takes over output 2.
    const bool modbus = TestBit(Config.Options, OptModbus);
    PageControl->setTabVisible(PageControl->indexOf(tabModbus), modbus);
    for (QWidget *w : std::initializer_list<QWidget *>{
             chbRouteIn1Out2, chbRouteIn2Out2, chbRouteIn3Out2, chbRouteIn4Out2, chbRouteN2KOut2,
             chbRouteConvOut2, chbNmeaV15, cbModeOut2, chbNoDiv})
        w->setEnabled(!modbus);
    RouteGrid->SetChannel(TRouteGrid::chOutput2, !modbus);

    PageControl->setTabVisible(PageControl->indexOf(tabMobAlarm),
                               TestBit(Config.Options, OptAISMobAlarm));

    // SeaTalk runs at 4800 baud; the device knows that, so the fixed speed is not sent.
    const bool seaTalk = Config.ModeIn[0] == InputModeSeaTalk;
    if (seaTalk)
        Config.BaudIn1 = 0;
    cbBaudIn1->setEnabled(!seaTalk);
    RouteGrid->SetChannel(TRouteGrid::chSeaTalk, seaTalk);

    const QList<QLineEdit *> talkers = TalkerIdEdits();
    for (int i = 0; i < 4; ++i)
        talkers[i]->setVisible(Config.ModeIn[i] != InputModePlainText);

    select(cbPrioTimeout, Config.PrioTimeout);
    chbPrioGPSStatus->setChecked(TestBit(Config.Options, OptPrioGPSStatus));
    const auto prio = PrioInLists();
    for (int i = 0; i < 4; ++i)
        select(prio[size_t(i)], Config.PrioIn[i]);
    select(cbPrioN2K, Config.PrioN2K);
}

void TMainForm::FillConfigControls()
{
    for (const auto &[box, bit] : std::as_const(FOptionBoxes))
        if (box != chbPrioGPSStatus)
            box->setChecked(TestBit(Config.Options, bit));
    for (const auto &[box, bit] : std::as_const(FN2KOptionBoxes))
        box->setChecked(TestBit(Config.N2KOptions, bit));
    if (TestBit(Config.N2KOptions, N2KOptDBT))
        rbDBT->setChecked(true);
    else
        rbDPT->setChecked(true);

    select(cbBaudIn1, Config.BaudIn1);
    select(cbBaudIn2, Config.BaudIn2);
    select(cbBaudIn3, Config.BaudIn3);
    select(cbBaudIn4, Config.BaudIn4Out1);
    select(cbBaudOut1, Config.BaudIn4Out1);
    select(cbBaudOut2, Config.BaudOut2);

    const QList<QLineEdit *> talkers = TalkerIdEdits();
    for (int i = 0; i < 5; ++i)
        talkers[i]->setText(Config.TalkerId[i]);

    const auto out1 = RouteBoxesOut1();
    const auto out2 = RouteBoxesOut2();
    for (size_t i = 0; i < 6; ++i) {
        out1[i]->setChecked(TestBit(Config.RouteOut1, RouteBoxBits[i]));
        out2[i]->setChecked(TestBit(Config.RouteOut2, RouteBoxBits[i]));
    }

    const auto modes = ModeInLists();
    for (size_t i = 0; i < 4; ++i)
        select(modes[i], Config.ModeIn[i]);
    select(cbModeOut1, Config.ModeOut1);
    select(cbModeOut2, Config.ModeOut2);
    cbModeFilter->setCurrentIndex(TestBit(Config.Options, OptModeFilterBlock) ? 1 : 0);

    const auto funcs = DevFuncLists();
    const auto insts = DevInstEdits();
    for (size_t i = 0; i < GatewayDeviceCount; ++i) {
        select(funcs[i], Config.DevFunc[i]);
        insts[i]->setText(QString::number(Config.DevInst[i]));
    }
}
