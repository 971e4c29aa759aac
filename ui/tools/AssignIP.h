#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TProgress;
class TUiServices;
class TXPort;

// Gives a network module a new IP address by its MAC address, with a broadcast that the module
// takes whatever its present address.
class TAssignIPDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAssignIPDlg(QWidget *parent = nullptr);
    ~TAssignIPDlg() override;

    void SetServices(TUiServices *ui, TProgress *progress);

    void FormShow();
    bool ValidateAssignInput();
    void btnOKClick();
    // After the wait: which address the module now has, or why that is not known.
    QString AssignOutcome();

    QLabel *lblMAC = nullptr;
    QLineEdit *edtMAC = nullptr;
    QLabel *lblIP = nullptr;
    QLineEdit *edtIP = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<TXPort> XPort;
    bool CloseAllowed = true;
    QByteArray AssignPacket;
    // Put into the IP edit by the next showing, after it was emptied (the search's offer).
    QString SuggestedIP;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TUiServices *Ui = nullptr;
    TProgress *Progress = nullptr;
};
