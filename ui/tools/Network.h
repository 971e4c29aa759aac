#pragma once

#include <QDialog>

// Shown by its menu command; its contents come with the tool that uses it.
class TNetworkDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNetworkDlg(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TNetworkDlg"));
        setWindowTitle(QStringLiteral("Kestrimo-3E Network Settings"));
    }
};
