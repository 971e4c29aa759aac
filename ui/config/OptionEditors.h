#pragma once

#include "ui/Rooms.h"

#include <QObject>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TConfigTabs;
class TMainForm;
class TOptionWord;
class TUiServices;
struct TDeviceModel;

// The editors of "NMEA Inputs/Outputs", "Options" and "Conversions": every user edit changes the
// model first and then sends the whole command of its group at once.
class TOptionEditors : public QObject {
    Q_OBJECT
public:
    // form: the window, through which the tables' mode filter and diagnostics box and the
    // connection's read are reached.
    TOptionEditors(TMainForm &form, TConfigTabs &tabs, TDeviceModel &model, ILineSender &sender,
                   TUiServices &ui, IWindowFace &face, TOptionWord &optionWord);

    // Takes the option boxes' captions and bits from the code tables and wires the editors.
    void ConnectEditors();

    // General option bits: each sets its bit of Options from its box and sends the whole mask.
    void cbModeFilterChange();
    void chbRawSTClick();
    void chbPrioGPSStatusClick();
    void chbCOGtoHDTClick();
    void chbHDGConvClick();
    void chbRevHdngClick();
    void chbVTGConvClick();
    void chbVHWConvClick();
    void chbVWRtoMWVClick();
    void chbReltoTheorWindClick();
    void chbNoPinningClick();
    void chbChanTAGClick();
    void chbNmeaV15Click();
    void chbModbusClick();
    void chbModbusErrorClick();
    void chbAISMobAlarmClick();
    void chbStDepthMClick();
    void chbRevSpeedClick();
    void chbNoDivClick();
    void chbAIStoGNSSClick();
    // The twelve route boxes and the two host-data lists.
    void chbRouteClick();
    // The six port-speed lists; sender is the list the user changed.
    void cbBaudIOChange(QComboBox *sender);
    void cbPrioChange();
    void cbPrioTimeoutChange();
    void cbModeInChange();
    // Key presses in the talker-ID fields; Enter sends the group.
    void edtTalkIDKeyPress(QLineEdit *sender, int key);
    void miResetFactorySettingsClick();

    QAction *miResetFactorySettings = nullptr;

private:
    // The option-bit family: box -> bit of the mask, then the whole mask goes out.
    void OptionBoxClick(QCheckBox *box);

    TMainForm &Form;
    TConfigTabs &Tabs;
    TDeviceModel &Model;
    ILineSender &Sender;
    TUiServices &Ui;
    IWindowFace &Face;
    TOptionWord &OptionWord;
};
