#pragma once

#include <QDialog>

// Shown by its menu command; its contents come with the tool that uses it.
class TXPortListDlg : public QDialog {
    Q_OBJECT
public:
    explicit TXPortListDlg(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TXPortListDlg"));
        setWindowTitle(QStringLiteral("Kestrimo-3E Search results"));
    }
};
