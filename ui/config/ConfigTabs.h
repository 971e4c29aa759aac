#pragma once

#include "core/ConfigSentences.h"
#include "ui/Rooms.h"

#include <QList>
#include <QObject>

#include <array>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAnswerTable;
class TMainForm;
class TTabSheet;
class TUiServices;
struct TDeviceModel;

// The configuration tabs "NMEA Inputs/Outputs", "Options", "Conversions" and "NMEA 2000": their
// controls, their layout from capabilities and model, and the answers of a read that fill them.
class TConfigTabs : public QObject, public IAnswerTally {
    Q_OBJECT
public:
    // form: the window, through which the tables' tabs, the page control and the host-speed list are reached.
    TConfigTabs(TMainForm &form, TUiServices &ui, TDeviceModel &model);

    // Builds the controls into the four tab pages, which the frame made and placed.
    void CreateConfigTabs();
    // The answers of a configuration read.
    void Register(TAnswerTable &answers);

    // The configuration groups in the order EnableConfigControls treats them.
    QList<QWidget *> ConfigGroups() const;
    QList<QLineEdit *> TalkerIdEdits() const;
    QList<QLabel *> SourceAddressLabels() const;
    // Opens or closes every direct control of a group box or tab page; a closed one is cleared.
    void EnableGroup(QWidget *container, bool enable);
    // The configuration groups of EnableConfigControls.
    void EnableConfigControls(bool enable);
    // UpdateWindow's capability- and option-driven layout and its filling of the controls.
    void ApplyConfigLayout();
    void FillConfigControls();
    void ApplyCapabilities(const QByteArray &text);
    // Reports a conversion failure of a configuration answer.
    void ParameterError(const QByteArray &line);
    // One answer of a read: counted for the read's tally, and a failed one told.
    void TakeAnswer(int type, const QByteArray &line, TAnswerResult result) override;

    void HandleCFAnswer(const QByteArray &line);
    void HandleDRAnswer(const QByteArray &line);
    void HandleIDAnswer(const QByteArray &line);
    void HandleSPAnswer(const QByteArray &line);
    void HandleOPAnswer(const QByteArray &line);
    void HandlePRAnswer(const QByteArray &line);
    void HandleINAnswer(const QByteArray &line);
    void HandleUIAnswer(const QByteArray &line);
    void HandleNAAnswer(const QByteArray &line);
    void HandleNDAnswer(const QByteArray &line);
    void HandleNFAnswer(const QByteArray &line);
    void HandleNOAnswer(const QByteArray &line);

    // The controls of one kind in model order.
    std::array<QComboBox *, 4> BaudInLists() const { return {cbBaudIn1, cbBaudIn2, cbBaudIn3, cbBaudIn4}; }
    std::array<QComboBox *, 4> ModeInLists() const { return {cbModeIn1, cbModeIn2, cbModeIn3, cbModeIn4}; }
    std::array<QComboBox *, 4> PrioInLists() const { return {cbPrioIn1, cbPrioIn2, cbPrioIn3, cbPrioIn4}; }
    std::array<QCheckBox *, 6> RouteBoxesOut1() const
    {
        return {chbRouteIn1Out1, chbRouteIn2Out1, chbRouteIn3Out1, chbRouteIn4Out1, chbRouteConvOut1,
                chbRouteN2KOut1};
    }
    std::array<QCheckBox *, 6> RouteBoxesOut2() const
    {
        return {chbRouteIn1Out2, chbRouteIn2Out2, chbRouteIn3Out2, chbRouteIn4Out2, chbRouteConvOut2,
                chbRouteN2KOut2};
    }
    std::array<QComboBox *, 6> DevFuncLists() const
    {
        return {cbDevFuncHost, cbDevFuncIn1, cbDevFuncIn2, cbDevFuncIn3, cbDevFuncIn4, cbDevFuncConv};
    }
    std::array<QLineEdit *, 6> DevInstEdits() const
    {
        return {edtDIHost, edtDIIn1, edtDIIn2, edtDIIn3, edtDIIn4, edtDIConv};
    }

    // Route-mask bits of the boxes, in box order: inputs 1 to 4, conversions, NMEA 2000.
    static constexpr int RouteBoxBits[6] = {0, 1, 2, 3, 4, 7};
    bool ControlsEnabled = false;
    // Option check boxes and their bits, as the editors took them from the code tables.
    QList<std::pair<QCheckBox *, int>> FOptionBoxes;
    QList<std::pair<QCheckBox *, int>> FN2KOptionBoxes;

    // The tab pages, made by the frame.
    TTabSheet *tabNmeaIO = nullptr;      // "NMEA Inputs/Outputs"
    TTabSheet *tabOptions = nullptr;     // "Options"
    TTabSheet *tabConversions = nullptr; // "Conversions"
    TTabSheet *tabN2K = nullptr;         // "NMEA 2000"

    // ---- tab "NMEA Inputs/Outputs" ----
    QGroupBox *gbNMEAIn = nullptr;   // "Input Settings"
    QComboBox *cbBaudIn1 = nullptr;
    QComboBox *cbBaudIn2 = nullptr;
    QComboBox *cbBaudIn3 = nullptr;
    QComboBox *cbBaudIn4 = nullptr;
    QComboBox *cbModeIn1 = nullptr;
    QComboBox *cbModeIn2 = nullptr;
    QComboBox *cbModeIn3 = nullptr;
    QComboBox *cbModeIn4 = nullptr;
    QLineEdit *edtTalkID1 = nullptr;
    QLineEdit *edtTalkID2 = nullptr;
    QLineEdit *edtTalkID3 = nullptr;
    QLineEdit *edtTalkID4 = nullptr;
    QLineEdit *edtTalkIDConv = nullptr;
    QCheckBox *chbRouteIn1Out1 = nullptr;
    QCheckBox *chbRouteIn2Out1 = nullptr;
    QCheckBox *chbRouteIn3Out1 = nullptr;
    QCheckBox *chbRouteIn4Out1 = nullptr;
    QCheckBox *chbRouteConvOut1 = nullptr;
    QCheckBox *chbRouteN2KOut1 = nullptr;
    QCheckBox *chbRouteIn1Out2 = nullptr;
    QCheckBox *chbRouteIn2Out2 = nullptr;
    QCheckBox *chbRouteIn3Out2 = nullptr;
    QCheckBox *chbRouteIn4Out2 = nullptr;
    QCheckBox *chbRouteConvOut2 = nullptr;
    QCheckBox *chbRouteN2KOut2 = nullptr;
    QLabel *lblN2KInput = nullptr;   // "NMEA 2000:"

    QGroupBox *gbNMEAOut = nullptr;  // "Output Settings"
    QComboBox *cbBaudOut1 = nullptr;
    QComboBox *cbBaudOut2 = nullptr;
    QComboBox *cbModeOut1 = nullptr;
    QComboBox *cbModeOut2 = nullptr;
    QCheckBox *chbNmeaV15 = nullptr;
    QCheckBox *chbNoDiv = nullptr;

    QGroupBox *gbPriority = nullptr; // "Priority Control"
    QComboBox *cbPrioIn1 = nullptr;
    QComboBox *cbPrioIn2 = nullptr;
    QComboBox *cbPrioIn3 = nullptr;
    QComboBox *cbPrioIn4 = nullptr;
    QComboBox *cbPrioN2K = nullptr;
    QComboBox *cbPrioTimeout = nullptr;
    QCheckBox *chbPrioGPSStatus = nullptr;

    // ---- tab "Options" ----
    QGroupBox *gbGenOptions = nullptr; // "General Options"
    QCheckBox *chbRawST = nullptr;
    QCheckBox *chbNoPinning = nullptr;
    QCheckBox *chbChanTAG = nullptr;
    QCheckBox *chbModbus = nullptr;
    QCheckBox *chbAISMobAlarm = nullptr;
    QCheckBox *chbStDepthM = nullptr;
    QCheckBox *chbAIStoGNSS = nullptr;

    QGroupBox *gbNmeaGen = nullptr;    // "NMEA 0183 Generation"
    QCheckBox *chbTxRMC = nullptr;
    QCheckBox *chbTxGGA = nullptr;
    QCheckBox *chbTxGLL = nullptr;
    QCheckBox *chbTxVTG = nullptr;
    QCheckBox *chbGNSS10Hz = nullptr;
    QRadioButton *rbDPT = nullptr;
    QRadioButton *rbDBT = nullptr;
    QCheckBox *chbTxRMB = nullptr;
    QCheckBox *chbTxAPB = nullptr;
    QCheckBox *chbTxXTE = nullptr;
    QCheckBox *chbTxZDA = nullptr;

    // ---- tab "Conversions" ----
    QGroupBox *gbConversions = nullptr; // "NMEA 0183 Conversions"
    QCheckBox *chbCOGtoHDT = nullptr;
    QCheckBox *chbHDGConv = nullptr;
    QCheckBox *chbRevHdng = nullptr;
    QCheckBox *chbVTGConv = nullptr;
    QCheckBox *chbVHWConv = nullptr;
    QCheckBox *chbRevSpeed = nullptr;
    QCheckBox *chbVWRtoMWV = nullptr;
    QCheckBox *chbReltoTheorWind = nullptr;

    // ---- tab "NMEA 2000" ----
    QGroupBox *gbN2KOptions = nullptr;        // "Generate $QKPGN"
    QCheckBox *chbConvUnknownPGNs = nullptr;
    QCheckBox *chbConvAllPGNs = nullptr;
    QGroupBox *gbN2kDeviceSettings = nullptr; // "Device Settings"
    QComboBox *cbDevFuncHost = nullptr;
    QComboBox *cbDevFuncIn1 = nullptr;
    QComboBox *cbDevFuncIn2 = nullptr;
    QComboBox *cbDevFuncIn3 = nullptr;
    QComboBox *cbDevFuncIn4 = nullptr;
    QComboBox *cbDevFuncConv = nullptr;
    QLineEdit *edtDIHost = nullptr;
    QLineEdit *edtDIIn1 = nullptr;
    QLineEdit *edtDIIn2 = nullptr;
    QLineEdit *edtDIIn3 = nullptr;
    QLineEdit *edtDIIn4 = nullptr;
    QLineEdit *edtDIConv = nullptr;
    QLabel *lblSAHost = nullptr;
    QLabel *lblSAIn1 = nullptr;
    QLabel *lblSAIn2 = nullptr;
    QLabel *lblSAIn3 = nullptr;
    QLabel *lblSAIn4 = nullptr;
    QLabel *lblSAConv = nullptr;
    QPushButton *btnN2KDeviceList = nullptr; // "Device List"

private:
    void CreateNmeaIOTab();
    void CreateOptionsTab();
    void CreateConversionsTab();
    void CreateN2KTab();

    TMainForm &Form;
    TUiServices &Ui;
    TDeviceModel &Model;
};
