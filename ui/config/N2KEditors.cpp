// The editors of the "NMEA 2000" tab and of the NMEA 0183 sentences generated from NMEA 2000
// data: every user edit changes the model first and then sends the whole command of its group.
#include "ui/config/N2KEditors.h"

#include "core/ConfigCodes.h"
#include "core/ConfigSentences.h"
#include "core/Nmea.h"
#include "ui/DeviceModel.h"
#include "ui/MainForm.h"
#include "ui/UiServices.h"
#include "ui/config/ConfigTabs.h"
#include "ui/config/EditorHelpers.h"
#include "ui/tools/N2K.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace ConfigEditing;

// Carries the user's NMEA 2000 edits from the controls into Model.Config and from there to the
// device through Sender. ConnectN2KEditors ties the controls to the handlers once the tabs are
// built. The commands are made from the model and not from the controls, so each handler updates
// the model before it sends. Option boxes share one handler and one bit field; device functions
// and instances are taken as complete sets of all gateway devices.
TN2KEditors::TN2KEditors(TMainForm &form, TConfigTabs &tabs, TDeviceModel &model, ILineSender &sender,
                         TUiServices &ui, IWindowFace &face)
    : QObject(&form), Form(form), Tabs(tabs), Model(model), Sender(sender), Ui(ui), Face(face)
{
    setObjectName(QStringLiteral("N2KEditors"));
}

// Call it once, after the tabs are built: a second call would connect every control again and send
// each edit twice.
void TN2KEditors::ConnectN2KEditors()
{
    // Captions and bits of the option boxes come from the code tables.
    for (const TOptionBit &o : N2KOptionBits) {
        // The lookup goes by object name and type. An entry without such a check box is skipped
        // and gets no pair in FN2KOptionBoxes.
        auto *box = Form.findChild<QCheckBox *>(QLatin1String(o.Control));
        if (!box)
            continue;
        box->setText(QLatin1String(o.Caption));
        Tabs.FN2KOptionBoxes.append({box, o.Bit});
    }

    auto click = [this](QAbstractButton *button, void (TN2KEditors::*handler)()) {
        onClick(button, this, handler);
    };
    auto choose = [this](QComboBox *box, void (TN2KEditors::*handler)()) {
        onChoose(box, this, handler);
    };

    click(Tabs.chbTxRMC, &TN2KEditors::chbTxRMCClick);
    click(Tabs.chbTxGGA, &TN2KEditors::chbTxGGAClick);
    click(Tabs.chbTxGLL, &TN2KEditors::chbTxGLLClick);
    click(Tabs.chbTxVTG, &TN2KEditors::chbTxVTGClick);
    click(Tabs.chbTxRMB, &TN2KEditors::chbTxRMBClick);
    click(Tabs.chbTxAPB, &TN2KEditors::chbTxAPBClick);
    click(Tabs.chbTxXTE, &TN2KEditors::chbTxXTEClick);
    click(Tabs.chbTxZDA, &TN2KEditors::chbTxZDAClick);
    // Both buttons lead to the same handler. Only the button clicked by the user emits clicked,
    // not the one it switches off, so a change sends one command.
    click(Tabs.rbDPT, &TN2KEditors::rbDepthClick);
    click(Tabs.rbDBT, &TN2KEditors::rbDepthClick);
    click(Tabs.chbGNSS10Hz, &TN2KEditors::chbGNSS10HzClick);
    click(Tabs.chbConvUnknownPGNs, &TN2KEditors::chbConvUnknownPGNsClick);
    click(Tabs.chbConvAllPGNs, &TN2KEditors::chbConvAllPGNsClick);
    for (QComboBox *box : Tabs.DevFuncLists())
        choose(box, &TN2KEditors::cbDevFuncInChange);

    // One filter serves all instance fields. It sees a key before the field does, so on Enter the
    // text is already complete, while a digit is not yet in it.
    auto *instanceKeys = new TKeyPressFilter(this, [this](QLineEdit *e, int k) { edtDIKeyPress(e, k); });
    for (QLineEdit *edit : Tabs.DevInstEdits())
        edit->installEventFilter(instanceKeys);

    click(Tabs.btnN2KDeviceList, &TN2KEditors::btnShowN2KDevicesClick);
}

// ---- option bits ----

void TN2KEditors::N2KOptionBoxClick(QCheckBox *box)
{
    // While the program itself fills the controls, nothing may go back into the model or out to
    // the device.
    if (Model.UpdatingControls)
        return;
    // Finds the bit through the pair list, so captions, bits and clicks rest on the same table. A
    // box without a pair changes and sends nothing.
    for (const auto &[b, bit] : std::as_const(Tabs.FN2KOptionBoxes)) {
        if (b != box)
            continue;
        SetBit(Model.Config.N2KOptions, bit, box->isChecked());
        Sender.SendSentence(ConfigCmd::N2KOptions(Model.Config.N2KOptions));
        return;
    }
}

// Each slot only names its box; the shared handler does the rest.
void TN2KEditors::chbTxRMCClick() { N2KOptionBoxClick(Tabs.chbTxRMC); }
void TN2KEditors::chbTxGGAClick() { N2KOptionBoxClick(Tabs.chbTxGGA); }
void TN2KEditors::chbTxGLLClick() { N2KOptionBoxClick(Tabs.chbTxGLL); }
void TN2KEditors::chbTxVTGClick() { N2KOptionBoxClick(Tabs.chbTxVTG); }
void TN2KEditors::chbTxRMBClick() { N2KOptionBoxClick(Tabs.chbTxRMB); }
void TN2KEditors::chbTxAPBClick() { N2KOptionBoxClick(Tabs.chbTxAPB); }
void TN2KEditors::chbTxXTEClick() { N2KOptionBoxClick(Tabs.chbTxXTE); }
void TN2KEditors::chbTxZDAClick() { N2KOptionBoxClick(Tabs.chbTxZDA); }
void TN2KEditors::chbGNSS10HzClick() { N2KOptionBoxClick(Tabs.chbGNSS10Hz); }
void TN2KEditors::chbConvUnknownPGNsClick() { N2KOptionBoxClick(Tabs.chbConvUnknownPGNs); }
void TN2KEditors::chbConvAllPGNsClick() { N2KOptionBoxClick(Tabs.chbConvAllPGNs); }

// One bit holds the choice: set means DBT, clear means DPT. Reading rbDBT alone is therefore
// enough for either button.
void TN2KEditors::rbDepthClick()
{
    if (Model.UpdatingControls)
        return;
    SetBit(Model.Config.N2KOptions, N2KOptDBT, Tabs.rbDBT->isChecked());
    Sender.SendSentence(ConfigCmd::N2KOptions(Model.Config.N2KOptions));
}

// A choice in one list takes all lists, since the command is built from the whole configuration. A
// list without a selection leaves its model value alone, except that a negative one, such as -1,
// becomes 0.
void TN2KEditors::cbDevFuncInChange()
{
    const auto funcs = Tabs.DevFuncLists();
    for (size_t i = 0; i < GatewayDeviceCount; ++i)
        takeCode(funcs[i], Model.Config.DevFunc[i]);
    Sender.SendSentence(ConfigCmd::DeviceFunctions(Model.Config));
    Face.UpdateWindow();
}

// Any typed key marks its field as unsent. Only Enter goes on, and it takes all instance fields,
// not just the one it was pressed in.
void TN2KEditors::edtDIKeyPress(QLineEdit *sender, int key)
{
    setPending(sender, true);
    if (!isEnter(key))
        return;
    const auto edits = Tabs.DevInstEdits();
    // The marks go from every field, because the one command covers them all.
    for (QLineEdit *edit : edits)
        setPending(edit, false);
    for (size_t i = 0; i < GatewayDeviceCount; ++i) {
        qint32 value = 0;
        if (!ReadDecimal(edits[i]->text().toLatin1(), value)) {
            // The fields before this one keep their new instances; nothing is sent.
            Ui.Error(QStringLiteral("'%1' is not a valid integer value").arg(edits[i]->text()));
            return;
        }
        // The device takes instances 0 to 251; a larger one keeps the old instance.
        if (value >= 0 && value <= MaxDeviceInstance)
            Model.Config.DevInst[i] = value;
    }
    // Built from the model, so a field with 252 sends the instance stored before, while valid
    // fields send their new ones.
    Sender.SendSentence(ConfigCmd::DeviceInstances(Model.Config));
    sender->deselect();
}

// ---- the NMEA 2000 device list (tools/N2K) ----

void TN2KEditors::btnShowN2KDevicesClick()
{
    // Without a device list object the button does nothing.
    if (Form.N2KDeviceList)
        Form.N2KDeviceList->ShowInformation();
}
