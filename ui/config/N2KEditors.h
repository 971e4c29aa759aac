#pragma once

#include "ui/Rooms.h"

#include <QObject>

class QCheckBox;
class QLineEdit;
class TConfigTabs;
class TMainForm;
class TUiServices;
struct TDeviceModel;

// The editors of the "NMEA 2000" tab and of the NMEA 0183 sentences generated from its data:
// the N2KOptions mask, the gateway devices' functions and instances, and the device list.
class TN2KEditors : public QObject {
    Q_OBJECT
public:
    // form: the window; its NMEA 2000 device list is made later (CreateOtherWindows).
    TN2KEditors(TMainForm &form, TConfigTabs &tabs, TDeviceModel &model, ILineSender &sender,
                TUiServices &ui, IWindowFace &face);

    // Takes the NMEA 2000 option boxes' captions and bits from the code tables and wires the editors.
    void ConnectN2KEditors();

    // NMEA 2000 option bits, sent as the whole N2KOptions mask.
    void chbTxRMCClick();
    void chbTxGGAClick();
    void chbTxGLLClick();
    void chbTxVTGClick();
    void chbTxRMBClick();
    void chbTxAPBClick();
    void chbTxXTEClick();
    void chbTxZDAClick();
    void rbDepthClick();
    void chbGNSS10HzClick();
    void chbConvUnknownPGNsClick();
    void chbConvAllPGNsClick();
    void cbDevFuncInChange();
    // Key presses in the device-instance fields; Enter sends the group.
    void edtDIKeyPress(QLineEdit *sender, int key);
    void btnShowN2KDevicesClick();

private:
    void N2KOptionBoxClick(QCheckBox *box);

    TMainForm &Form;
    TConfigTabs &Tabs;
    TDeviceModel &Model;
    ILineSender &Sender;
    TUiServices &Ui;
    IWindowFace &Face;
};
