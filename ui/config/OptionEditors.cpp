// The editors of the configuration tabs: every user edit changes the model first and then sends
// the whole command of its group at once. Nothing waits for the device.
#include "ui/config/OptionEditors.h"

#include "core/OptionWord.h"
#include "ui/DeviceModel.h"
#include "ui/MainForm.h"
#include "ui/Named.h"
#include "ui/config/ConfigTabs.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "ui/UiServices.h"
#include "ui/config/EditorHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace ConfigEditing;

// Creation stores the references and makes the reset action; the controls are wired later by
// ConnectEditors. The form is the QObject parent, so this object is deleted with the window. The
// action has to exist before the connection applies its face, which enables or disables it through
// Form.OptionEditors.
TOptionEditors::TOptionEditors(TMainForm &form, TConfigTabs &tabs, TDeviceModel &model, ILineSender &sender,
                               TUiServices &ui, IWindowFace &face, TOptionWord &optionWord)
    : QObject(&form), Form(form), Tabs(tabs), Model(model), Sender(sender), Ui(ui), Face(face),
      OptionWord(optionWord)
{
    setObjectName(QStringLiteral("OptionEditors"));
    miResetFactorySettings =
        named<QAction>("miResetFactorySettings", QStringLiteral("&Reset Factory Settings..."), this);
    connect(miResetFactorySettings, &QAction::triggered, this,
            GuardedSlot([this] { miResetFactorySettingsClick(); }));
}

// Call this once, after the tabs and Form.Tables have their controls. A second call would append
// every box to FOptionBoxes again and double the speed lists' connections.
void TOptionEditors::ConnectEditors()
{
    // Captions and bits of the option boxes come from the code tables.
    for (const TOptionBit &o : GeneralOptionBits) {
        // Boxes are found by object name, so renaming a control without its table entry drops it
        // from FOptionBoxes. A click on such a box then changes no bit and sends nothing.
        auto *box = Form.findChild<QCheckBox *>(QLatin1String(o.Control));
        if (!box)
            continue;
        box->setText(QLatin1String(o.Caption));
        // The pairs serve both directions: OptionBoxClick looks up the bit to write, and
        // FillConfigControls uses the same pair to show it.
        Tabs.FOptionBoxes.append({box, o.Bit});
    }

    auto click = [this](QAbstractButton *button, void (TOptionEditors::*handler)()) {
        onClick(button, this, handler);
    };
    auto choose = [this](QComboBox *box, void (TOptionEditors::*handler)()) {
        onChoose(box, this, handler);
    };

    choose(Form.Tables->cbModeFilter, &TOptionEditors::cbModeFilterChange);
    click(Tabs.chbRawST, &TOptionEditors::chbRawSTClick);
    click(Tabs.chbPrioGPSStatus, &TOptionEditors::chbPrioGPSStatusClick);
    click(Tabs.chbCOGtoHDT, &TOptionEditors::chbCOGtoHDTClick);
    click(Tabs.chbHDGConv, &TOptionEditors::chbHDGConvClick);
    click(Tabs.chbRevHdng, &TOptionEditors::chbRevHdngClick);
    click(Tabs.chbVTGConv, &TOptionEditors::chbVTGConvClick);
    click(Tabs.chbVHWConv, &TOptionEditors::chbVHWConvClick);
    click(Tabs.chbVWRtoMWV, &TOptionEditors::chbVWRtoMWVClick);
    click(Tabs.chbReltoTheorWind, &TOptionEditors::chbReltoTheorWindClick);
    click(Tabs.chbNoPinning, &TOptionEditors::chbNoPinningClick);
    click(Tabs.chbChanTAG, &TOptionEditors::chbChanTAGClick);
    click(Tabs.chbNmeaV15, &TOptionEditors::chbNmeaV15Click);
    click(Tabs.chbModbus, &TOptionEditors::chbModbusClick);
    click(Form.Tables->chbModbusError, &TOptionEditors::chbModbusErrorClick);
    click(Tabs.chbAISMobAlarm, &TOptionEditors::chbAISMobAlarmClick);
    click(Tabs.chbStDepthM, &TOptionEditors::chbStDepthMClick);
    click(Tabs.chbRevSpeed, &TOptionEditors::chbRevSpeedClick);
    click(Tabs.chbNoDiv, &TOptionEditors::chbNoDivClick);
    click(Tabs.chbAIStoGNSS, &TOptionEditors::chbAIStoGNSSClick);

    for (QCheckBox *box : Tabs.RouteBoxesOut1())
        click(box, &TOptionEditors::chbRouteClick);
    for (QCheckBox *box : Tabs.RouteBoxesOut2())
        click(box, &TOptionEditors::chbRouteClick);
    // The two mode lists share the handler of the route boxes because the routing command is built
    // from the masks and modes together.
    choose(Tabs.cbModeOut1, &TOptionEditors::chbRouteClick);
    choose(Tabs.cbModeOut2, &TOptionEditors::chbRouteClick);

    // QComboBox emits activated for a user's choice only, not for setCurrentIndex. So
    // cbBaudIOChange needs no UpdatingControls check, and mirroring one list into another does not
    // call it again.
    for (QComboBox *box :
         {Tabs.cbBaudIn1, Tabs.cbBaudIn2, Tabs.cbBaudIn3, Tabs.cbBaudIn4, Tabs.cbBaudOut1, Tabs.cbBaudOut2})
        connect(box, &QComboBox::activated, this,
                [this, box] { Guarded([&] { cbBaudIOChange(box); }); });
    for (QComboBox *box : {Tabs.cbPrioIn1, Tabs.cbPrioIn2, Tabs.cbPrioIn3, Tabs.cbPrioIn4, Tabs.cbPrioN2K})
        choose(box, &TOptionEditors::cbPrioChange);
    choose(Tabs.cbPrioTimeout, &TOptionEditors::cbPrioTimeoutChange);
    for (QComboBox *box : Tabs.ModeInLists())
        choose(box, &TOptionEditors::cbModeInChange);

    // One filter serves all talker-ID fields and hands over the field that got the key, which the
    // handler needs in order to mark it.
    auto *talkerKeys =
        new TKeyPressFilter(this, [this](QLineEdit *e, int k) { edtTalkIDKeyPress(e, k); });
    for (QLineEdit *edit : Tabs.TalkerIdEdits())
        edit->installEventFilter(talkerKeys);
}

// ---- option bits ----

void TOptionEditors::OptionBoxClick(QCheckBox *box)
{
    // The flag is up while the program fills the controls, and UpdateWindow leaves it up while no
    // channel is open. In both cases a changed box is no edit to send.
    if (Model.UpdatingControls)
        return;
    for (const auto &[b, bit] : std::as_const(Tabs.FOptionBoxes)) {
        if (b != box)
            continue;
        // Only this box's bit changes; the other options keep their model values, including bits
        // that have no box. The model must be updated before the send, which works from the whole
        // mask.
        SetBit(Model.Config.Options, bit, box->isChecked());
        OptionWord.SendOptionsKeepingTags();
        return;
    }
}

void TOptionEditors::cbModeFilterChange()
{
    if (Model.UpdatingControls)
        return;
    // Entry 1 sets the block bit; entry 0, or no selection (-1), clears it. FillConfigControls
    // does the reverse with the same two entries.
    SetBit(Model.Config.Options, OptModeFilterBlock, Form.Tables->cbModeFilter->currentIndex() == 1);
    OptionWord.SendOptionsKeepingTags();
}

// These handlers differ only in the box they pass; the bit comes from FOptionBoxes. A new option
// therefore needs a table entry as well as a handler.
void TOptionEditors::chbRawSTClick() { OptionBoxClick(Tabs.chbRawST); }
void TOptionEditors::chbPrioGPSStatusClick() { OptionBoxClick(Tabs.chbPrioGPSStatus); }
void TOptionEditors::chbCOGtoHDTClick() { OptionBoxClick(Tabs.chbCOGtoHDT); }
void TOptionEditors::chbHDGConvClick() { OptionBoxClick(Tabs.chbHDGConv); }
void TOptionEditors::chbRevHdngClick() { OptionBoxClick(Tabs.chbRevHdng); }
void TOptionEditors::chbVTGConvClick() { OptionBoxClick(Tabs.chbVTGConv); }
void TOptionEditors::chbVHWConvClick() { OptionBoxClick(Tabs.chbVHWConv); }
void TOptionEditors::chbVWRtoMWVClick() { OptionBoxClick(Tabs.chbVWRtoMWV); }
void TOptionEditors::chbReltoTheorWindClick() { OptionBoxClick(Tabs.chbReltoTheorWind); }
void TOptionEditors::chbNoPinningClick() { OptionBoxClick(Tabs.chbNoPinning); }
void TOptionEditors::chbChanTAGClick() { OptionBoxClick(Tabs.chbChanTAG); }
void TOptionEditors::chbNmeaV15Click() { OptionBoxClick(Tabs.chbNmeaV15); }
void TOptionEditors::chbStDepthMClick() { OptionBoxClick(Tabs.chbStDepthM); }
void TOptionEditors::chbRevSpeedClick() { OptionBoxClick(Tabs.chbRevSpeed); }
void TOptionEditors::chbNoDivClick() { OptionBoxClick(Tabs.chbNoDiv); }
void TOptionEditors::chbAIStoGNSSClick() { OptionBoxClick(Tabs.chbAIStoGNSS); }

// These three show or hide the Modbus and AIS MOB tabs and switch the output-2 controls.
void TOptionEditors::chbModbusClick()
{
    // OptionBoxClick checks the flag too, but the check here also keeps UpdateWindow from running
    // inside a fill. A nested UpdateWindow could lower the flag while the outer fill is still
    // going on.
    if (Model.UpdatingControls)
        return;
    OptionBoxClick(Tabs.chbModbus);
    // The layout takes the Modbus bit from the model, so this must follow OptionBoxClick, which
    // stores it.
    Face.UpdateWindow();
}

void TOptionEditors::chbModbusErrorClick()
{
    if (Model.UpdatingControls)
        return;
    OptionBoxClick(Form.Tables->chbModbusError);
    Face.UpdateWindow();
}

void TOptionEditors::chbAISMobAlarmClick()
{
    if (Model.UpdatingControls)
        return;
    OptionBoxClick(Tabs.chbAISMobAlarm);
    Face.UpdateWindow();
}

// ---- routing of the inputs to the outputs ----

void TOptionEditors::chbRouteClick()
{
    if (Model.UpdatingControls)
        return;
    // Only the bits with a box change; the others go out as they were read.
    const auto out1 = Tabs.RouteBoxesOut1();
    const auto out2 = Tabs.RouteBoxesOut2();
    // Index i ties together a box of output 1, a box of output 2 and one entry of RouteBoxBits.
    // FillConfigControls relies on the same order, so the lists and the bit array must be changed
    // together.
    for (size_t i = 0; i < 6; ++i) {
        // All twelve boxes are read, whichever was clicked, so the sender is not needed. Output
        // 2's boxes still count while Modbus disables them: disabling leaves their check marks
        // alone, and its routes go out unchanged.
        SetBit(Model.Config.RouteOut1, TConfigTabs::RouteBoxBits[i], out1[i]->isChecked());
        SetBit(Model.Config.RouteOut2, TConfigTabs::RouteBoxBits[i], out2[i]->isChecked());
    }
    takeCode(Tabs.cbModeOut1, Model.Config.ModeOut1);
    takeCode(Tabs.cbModeOut2, Model.Config.ModeOut2);
    Sender.SendSentence(ConfigCmd::Routing(Model.Config));
    // When no exchange is running, the window update fills the controls back from the model, so
    // the edit must be stored by now.
    Face.UpdateWindow();
}

// ---- lists ----

void TOptionEditors::cbBaudIOChange(QComboBox *sender)
{
    // Input 4 and output 1 are one port.
    if (sender == Tabs.cbBaudOut1 && Tabs.cbBaudOut1->currentIndex() >= 0)
        Tabs.cbBaudIn4->setCurrentIndex(Tabs.cbBaudOut1->currentIndex());
    else if (sender == Tabs.cbBaudIn4 && Tabs.cbBaudIn4->currentIndex() >= 0)
        Tabs.cbBaudOut1->setCurrentIndex(Tabs.cbBaudIn4->currentIndex());
    // All speeds travel in one command, so each list is read again whichever one changed.
    takeCode(Tabs.cbBaudIn1, Model.Config.BaudIn1);
    takeCode(Tabs.cbBaudIn2, Model.Config.BaudIn2);
    takeCode(Tabs.cbBaudIn3, Model.Config.BaudIn3);
    // The shared port is read from cbBaudIn4 alone, which is enough after the mirroring above:
    // picking entry 3 in cbBaudOut1 has already moved cbBaudIn4 to entry 3.
    takeCode(Tabs.cbBaudIn4, Model.Config.BaudIn4Out1);
    takeCode(Tabs.cbBaudOut2, Model.Config.BaudOut2);
    Sender.SendSentence(ConfigCmd::Speeds(Model.Config));
}

void TOptionEditors::cbPrioChange()
{
    if (Model.UpdatingControls)
        return;
    // The list order must match PrioIn, where index 0 is input 1. The NMEA 2000 priority has a
    // field of its own and joins the same command.
    const auto prio = Tabs.PrioInLists();
    for (size_t i = 0; i < 4; ++i)
        takeCode(prio[i], Model.Config.PrioIn[i]);
    takeCode(Tabs.cbPrioN2K, Model.Config.PrioN2K);
    Sender.SendSentence(ConfigCmd::Priorities(Model.Config));
}

void TOptionEditors::cbPrioTimeoutChange()
{
    if (Model.UpdatingControls)
        return;
    takeCode(Tabs.cbPrioTimeout, Model.Config.PrioTimeout);
    // The host-speed field stays empty: a speed sent along would move the device's host port.
    Sender.SendSentence(ConfigCmd::PrioTimeoutOnly(Model.Config.PrioTimeout));
}

void TOptionEditors::cbModeInChange()
{
    // Index 0 is input 1, the one input whose SeaTalk mode is also mirrored in the option mask
    // below.
    const auto modes = Tabs.ModeInLists();
    for (size_t i = 0; i < 4; ++i)
        takeCode(modes[i], Model.Config.ModeIn[i]);
    Sender.SendSentence(ConfigCmd::InputModes(Model.Config));
    // Kept for the next whole option mask; the device learns the mode from the IN command.
    SetBit(Model.Config.Options, OptIn1SeaTalk, Model.Config.ModeIn[0] == InputModeSeaTalk);
    // The new mode changes other controls: SeaTalk on input 1 locks its speed list, and plain text
    // on an input hides that input's talker-ID field.
    Face.UpdateWindow();
}

// ---- text fields: yellow while typed, sent as a group on Enter ----

void TOptionEditors::edtTalkIDKeyPress(QLineEdit *sender, int key)
{
    // Each key the filter passes on marks the field, even one that changes no text; Enter removes
    // the mark again below.
    setPending(sender, true);
    if (!isEnter(key))
        return;
    // Enter in one field sends the whole group, so the marks of all fields go, including those of
    // fields typed in earlier and left without Enter.
    const QList<QLineEdit *> edits = Tabs.TalkerIdEdits();
    for (QLineEdit *edit : edits)
        setPending(edit, false);
    // A talker ID is at most two characters in the model: "GPS" is stored as "GP", and an empty
    // field stays empty.
    for (int i = 0; i < 5; ++i)
        Model.Config.TalkerId[i] = edits[i]->text().left(2);
    Sender.SendSentence(ConfigCmd::TalkerIds(Model.Config));
    sender->deselect();
}

// The model is not set to factory values here. btnReadConfigClick empties the tables, closes the
// groups and asks the device for its version; the configuration read that can follow brings the
// device's own values.
void TOptionEditors::miResetFactorySettingsClick()
{
    if (Ui.AskYesNo(QStringLiteral("This will restore the factory settings\rof the multiplexer. "
                                   "Do you really want to proceed?"),
                    QStringLiteral("QVL-Config-3")))
        Sender.SendSentence(ConfigCmd::ResetFactory());
    Form.Connection->btnReadConfigClick();
}

// ---- frame pieces of the configuration ----

