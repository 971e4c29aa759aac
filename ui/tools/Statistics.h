#pragma once

#include <QDialog>

// Shown by its menu command; its contents come with the tool that uses it.
class TStats : public QDialog {
    Q_OBJECT
public:
    explicit TStats(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TStats"));
        setWindowTitle(QStringLiteral("Statistics"));
    }
};
