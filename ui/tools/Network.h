#pragma once

#include "core/XPort.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TProgress;
class TUiServices;

// The network module's IP settings and data protocol, read from the module when shown and
// stored only when the user presses OK.
class TNetworkDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNetworkDlg(QWidget *parent = nullptr);
    ~TNetworkDlg() override;

    void SetServices(TUiServices *ui, TProgress *progress);

    void FormShow();
    void edtIPChange();
    void UpdateControls();
    void ShowSetup();
    bool ReadControls();
    // Returns the result the dialog closes with; a failed check keeps it open all the same.
    int btnOKClick();

    QGroupBox *gbSettings = nullptr;
    QLabel *lblIP = nullptr;
    QLineEdit *edtIP = nullptr;
    QLabel *lblMask = nullptr;
    QLineEdit *edtMask = nullptr;
    QLabel *lblGateway = nullptr;
    QLineEdit *edtGatewayIP = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edtPort = nullptr;
    QGroupBox *gbProtocol = nullptr;
    QRadioButton *rbTCP = nullptr;
    QRadioButton *rbUDP = nullptr;
    QLabel *lblUDPMode = nullptr;
    QComboBox *cbUDPMode = nullptr;
    QLabel *lblDestIP = nullptr;
    QLineEdit *edtDestIP = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<TXPort> XPort;
    TXPortSetup Setup = {};
    QString HostAddress;
    bool CloseAllowed = true;
    bool IpEdited = false;
    // Runs once the input is good and just before the store: the module restarts when it has
    // stored, and every connection through it goes with it.
    std::function<void()> BeforeStore;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void EnableSettings(bool enable);
    // True while the store and the wait for the module run: the window's messages run in
    // between, and a close then would take the client away from under them.
    bool Busy = false;
    TUiServices *Ui = nullptr;
    TProgress *Progress = nullptr;
};
