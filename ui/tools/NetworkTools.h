#pragma once

#include "ui/Rooms.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class TAnswerTable;
class QMenu;
class QWidget;
class TAboutBox;
class TAssignIPDlg;
class TNavDBForm;
class TNetworkDlg;
class TOptionWord;
class TProgress;
class TStats;
class TUiServices;
class TXPortListDlg;

// The Tools menu's network-module tools (search, assign IP, network setup), the navigation
// database, the device statistics and the about box, with their windows and actions.
class TNetworkTools : public QObject {
    Q_OBJECT
public:
    // window: the parent of the tool windows and of this object.
    TNetworkTools(QWidget *window, TUiServices &ui, ILineSender &sender, IChannelInfo &channel,
                  ICommandStates &states, TOptionWord &optionWord, IHostControls &host, IWindowFace &face);

    // What the window supplies for the tools: the statistics window's place, a configuration
    // value that failed to convert, and "clear settings" from the about box.
    std::function<void(QWidget *)> PlaceBesideMain;
    std::function<void(const QByteArray &)> ParameterError;
    std::function<void()> ClearSettingsAndClose;

    // Creates the tool windows, once.
    void CreateWindows(TProgress *progress);
    // Hands the tool windows the message services and the progress window, and wires the
    // Kestrimo-3E sub-menu.
    void ConnectToolWindows(TProgress *progress);
    void HandleSTATReport(const QByteArray &line);
    // The network module's status reports.
    void Register(TAnswerTable &answers);
    // Returns true at the end of the list.
    bool HandleDBAnswer(const QByteArray &line);
    void miShowNavDBClick();
    void miStatsClick();
    // Opening the Kestrimo-3E sub-menu: "Network Setup..." needs an address to go to.
    void miKestrimo3EClick();
    void miSearchClick();
    void miAssignIPClick();
    void miNetworkSetupClick();
    void miAboutClick();

    QPointer<TXPortListDlg> XPortListDlg;
    QPointer<TAboutBox> AboutBox;
    QPointer<TStats> Stats;
    QPointer<TNetworkDlg> NetworkDlg;
    QPointer<TAssignIPDlg> AssignIPDlg;
    QPointer<TNavDBForm> NavDBForm;

    QAction *miShowNavDB = nullptr;
    QAction *miStats = nullptr;
    QMenu *miKestrimo3E = nullptr;
    QAction *miNetworkSetup = nullptr;
    QAction *miSearch = nullptr;
    QAction *miAssignIP = nullptr;
    QAction *miAbout = nullptr;

private:
    QWidget *FWindow;
    TUiServices &Ui;
    ILineSender &Sender;
    IChannelInfo &Channel;
    ICommandStates &States;
    TOptionWord &OptionWord;
    IHostControls &Host;
    IWindowFace &Face;
};
