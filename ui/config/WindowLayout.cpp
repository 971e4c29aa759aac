// Bringing the main window in line with port, connection, command state, capabilities and model.
#include "ui/MainForm.h"

#include "ui/config/ConfigTabs.h"
#include "ui/DeviceModel.h"

#include "core/ConfigCodes.h"
#include "core/Nmea.h"
#include "ui/tables/BaseGrid.h"

#include <QCheckBox>
#include <QGroupBox>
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
    // The code is the entry's index. In a list of 6 entries, code 5 selects the last one, while 6
    // and -1 both clear the selection.
    box->setCurrentIndex(code >= 0 && code < box->count() ? code : -1);
}

} // namespace

void TMainForm::UpdateWindow()
{
    // Raised before anything is touched, because setting check marks and selections emits change
    // signals that must not pass for user edits.
    Model.UpdatingControls = true;
    Connection->ApplyPortChoiceLayout();
    if (!Connection->ChannelOpen()) {
        Connection->ApplyConnectionFace();
        return; // the flag stays raised: no editor acts while no device is connected
    }
    Connection->ApplyConnectionFace();

    switch (Connection->CommandState) {
    case 2: // route capture
        // This has to follow ApplyConnectionFace, which has just enabled the button for an open
        // channel. A read started now would replace the capture's command state.
        Connection->btnReadConfig->setEnabled(false);
        Tables->ApplyCaptureFace(Connection->CommandState);
        break;
    case 9: // firmware update finished: the device may have told a new version
        StatusPanel(0)->setText(QStringLiteral("Device: ") + Model.DeviceName);
        StatusPanel(1)->setText(QStringLiteral("Version: ") + Model.FirmwareVersion);
        StatusPanel(2)->setText(QStringLiteral("Serial: ") + Model.SerialNumber);
        break;
    case 0:
        Tables->ApplyCaptureFace(Connection->CommandState);
        // While the groups are closed, the layout would open single controls again, such as
        // cbBaudIn1 or the output 2 boxes, before a configuration has been read.
        if (ConfigTabs->ControlsEnabled)
            ConfigTabs->ApplyConfigLayout();
        // Filling comes after the layout, which may set BaudIn1 to 0 for SeaTalk; the speed list
        // then shows that value.
        ConfigTabs->FillConfigControls();
        break;
    // Other exchanges, such as a configuration read (state 3), leave the configuration controls
    // alone; a later call in state 0 fills them.
    default:
        break;
    }
    // The flag is lowered outright, not put back to its earlier value, so a caller that raised it
    // cannot count on it after this call.
    Model.UpdatingControls = false;
}

void TConfigTabs::ApplyConfigLayout()
{
    const bool n2k = Model.Capabilities & CapN2K;
    lblN2KInput->setEnabled(n2k);
    chbRouteN2KOut1->setVisible(n2k);
    chbRouteN2KOut2->setVisible(n2k);

    // Modbus takes over output 2.
    const bool modbus = TestBit(Model.Config.Options, OptModbus);
    // Pages are looked up by widget, so this does not depend on the order of the tabs.
    Form.PageControl->setTabVisible(Form.PageControl->indexOf(Form.Tables->tabModbus), modbus);
    // The controls are only disabled. Their check marks and the model stay, so output 2 has its
    // old settings when Modbus is switched off.
    for (QWidget *w : std::initializer_list<QWidget *>{
             chbRouteIn1Out2, chbRouteIn2Out2, chbRouteIn3Out2, chbRouteIn4Out2, chbRouteN2KOut2,
             chbRouteConvOut2, chbNmeaV15, cbModeOut2, chbNoDiv})
        w->setEnabled(!modbus);
    Form.Tables->RouteGrid->SetChannel(TRouteGrid::chOutput2, !modbus);

    Form.PageControl->setTabVisible(Form.PageControl->indexOf(Form.Tables->tabMobAlarm),
                                    TestBit(Model.Config.Options, OptAISMobAlarm));

    // SeaTalk runs at 4800 baud; the device knows that, so the fixed speed is not sent.
    const bool seaTalk = Model.Config.ModeIn[0] == InputModeSeaTalk;
    // The layout changes the model here, without a command to the device.
    if (seaTalk)
        Model.Config.BaudIn1 = 0;
    cbBaudIn1->setEnabled(!seaTalk);
    Form.Tables->RouteGrid->SetChannel(TRouteGrid::chSeaTalk, seaTalk);

    const QList<QLineEdit *> talkers = TalkerIdEdits();
    // Only the first four talker IDs belong to inputs; the fifth field is not tied to an input
    // mode and is left alone.
    for (int i = 0; i < 4; ++i)
        talkers[i]->setVisible(Model.Config.ModeIn[i] != InputModePlainText);

    // The priority controls are filled here and not in FillConfigControls, so they get values only
    // while the groups are open. That is why FillConfigControls passes over chbPrioGPSStatus.
    select(cbPrioTimeout, Model.Config.PrioTimeout);
    chbPrioGPSStatus->setChecked(TestBit(Model.Config.Options, OptPrioGPSStatus));
    const auto prio = PrioInLists();
    for (int i = 0; i < 4; ++i)
        select(prio[size_t(i)], Model.Config.PrioIn[i]);
    select(cbPrioN2K, Model.Config.PrioN2K);
}

// The caller must hold UpdatingControls raised, as UpdateWindow does. Values the lists do not have
// show as no selection, and the model keeps them.
void TConfigTabs::FillConfigControls()
{
    for (const auto &[box, bit] : std::as_const(FOptionBoxes))
        if (box != chbPrioGPSStatus)
            box->setChecked(TestBit(Model.Config.Options, bit));
    for (const auto &[box, bit] : std::as_const(FN2KOptionBoxes))
        box->setChecked(TestBit(Model.Config.N2KOptions, bit));
    // One bit stands for both radio buttons: set means rbDBT, clear means rbDPT.
    if (TestBit(Model.Config.N2KOptions, N2KOptDBT))
        rbDBT->setChecked(true);
    else
        rbDPT->setChecked(true);

    select(cbBaudIn1, Model.Config.BaudIn1);
    select(cbBaudIn2, Model.Config.BaudIn2);
    select(cbBaudIn3, Model.Config.BaudIn3);
    // One model field feeds both lists because input 4 and output 1 share a port; cbBaudIOChange
    // keeps them equal on edits.
    select(cbBaudIn4, Model.Config.BaudIn4Out1);
    select(cbBaudOut1, Model.Config.BaudIn4Out1);
    select(cbBaudOut2, Model.Config.BaudOut2);

    const QList<QLineEdit *> talkers = TalkerIdEdits();
    for (int i = 0; i < 5; ++i)
        talkers[i]->setText(Model.Config.TalkerId[i]);

    const auto out1 = RouteBoxesOut1();
    const auto out2 = RouteBoxesOut2();
    for (size_t i = 0; i < 6; ++i) {
        out1[i]->setChecked(TestBit(Model.Config.RouteOut1, RouteBoxBits[i]));
        out2[i]->setChecked(TestBit(Model.Config.RouteOut2, RouteBoxBits[i]));
    }

    const auto modes = ModeInLists();
    for (size_t i = 0; i < 4; ++i)
        select(modes[i], Model.Config.ModeIn[i]);
    select(cbModeOut1, Model.Config.ModeOut1);
    select(cbModeOut2, Model.Config.ModeOut2);
    Form.Tables->cbModeFilter->setCurrentIndex(TestBit(Model.Config.Options, OptModeFilterBlock) ? 1 : 0);

    const auto funcs = DevFuncLists();
    const auto insts = DevInstEdits();
    // Index i pairs a device's function list and instance field with DevFunc and DevInst, so both
    // control lists need at least GatewayDeviceCount entries.
    for (size_t i = 0; i < GatewayDeviceCount; ++i) {
        select(funcs[i], Model.Config.DevFunc[i]);
        insts[i]->setText(QString::number(Model.Config.DevInst[i]));
    }
}

void TConfigTabs::EnableGroup(QWidget *container, bool enable)
{
    // Other kinds of container are ignored, enabled or not.
    if (!qobject_cast<QGroupBox *>(container) && !qobject_cast<TTabSheet *>(container))
        return;
    // Only direct children are handled. Controls inside a nested box become unusable with it, but
    // they are cleared only if that box is passed in itself.
    const auto children = container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        child->setEnabled(enable);
        if (enable)
            continue;
        // Clearing is no user edit: the editors only react to user signals or check
        // UpdatingControls, so nothing is sent here.
        const bool wasUpdating = Model.UpdatingControls;
        // The old value is put back afterwards because callers differ: btnReadConfigClick has
        // already raised the flag, and it must stay up.
        Model.UpdatingControls = true;
        if (auto *box = qobject_cast<QCheckBox *>(child))
            box->setChecked(false);
        else if (auto *list = qobject_cast<QComboBox *>(child)) {
            // An editable list can hold typed text that matches no entry, so the text is emptied
            // as well as the selection.
            if (list->isEditable())
                list->setEditText(QString());
            list->setCurrentIndex(-1);
        } else if (auto *edit = qobject_cast<QLineEdit *>(child))
            edit->clear();
        Model.UpdatingControls = wasUpdating;
    }
}

void TConfigTabs::EnableConfigControls(bool enable)
{
    // UpdateWindow asks this flag before applying the layout. Enabling opens all direct children
    // alike, so the Modbus and SeaTalk exceptions return only with the next ApplyConfigLayout.
    ControlsEnabled = enable;
    for (QWidget *group : ConfigGroups())
        EnableGroup(group, enable);
    if (!enable) {
        // EnableGroup clears text but not colour, so the mark of an unsent talker ID is removed
        // here.
        for (QLineEdit *edit : TalkerIdEdits())
            edit->setPalette(QPalette());
        for (QLabel *label : SourceAddressLabels())
            label->setText(QStringLiteral("n/a"));
    }
}
