#pragma once

#include <QDialog>

// Shown by its menu command; its contents come with the tool that uses it.
class TAssignIPDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAssignIPDlg(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TAssignIPDlg"));
        setWindowTitle(QStringLiteral("Assign IP Address"));
    }
};
