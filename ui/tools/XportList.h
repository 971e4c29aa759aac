#pragma once

#include "core/SearchAdvice.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class TAssignIPDlg;
class TProgress;
class TUiServices;
class TXPort;

// The modules that answered a search; from here the user picks one, restores its factory
// network settings or gives it a new address.
class TXPortListDlg : public QDialog {
    Q_OBJECT
public:
    explicit TXPortListDlg(QWidget *parent = nullptr);
    ~TXPortListDlg() override;

    void SetServices(TUiServices *ui, TProgress *progress, TAssignIPDlg *assign);

    void FormShow();
    void Search();
    QString SelectedIP() const;
    QString SelectedMAC() const;
    void lbxIPListClick();
    void lbxIPListDblClick();
    void btnResetClick();
    void btnChangeIPClick();
    // The explanation's offer: the assignment dialog with the module's MAC and a free address.
    void btnAssignSuggestedClick();

    QLabel *Label1 = nullptr;
    QListWidget *lbxIPList = nullptr;
    QLabel *lblNotFound = nullptr;
    QLabel *lblAdvice = nullptr;
    QPushButton *btnAssignSuggested = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *btnChangeIP = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    std::unique_ptr<TXPort> XPort;
    TSearchAdvice Advice;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void EnableChoice(bool enable);
    // True while a factory reset and the wait for the module run (see done()).
    bool Busy = false;
    void ChangeIP(const QString &mac, const QString &suggestedIP);

    TUiServices *Ui = nullptr;
    TProgress *Progress = nullptr;
    TAssignIPDlg *AssignDlg = nullptr;
};
