#pragma once

#include <QDialog>

// Shown by its menu command; its contents come with the tool that uses it.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TAboutBox"));
        setWindowTitle(QStringLiteral("About"));
    }
};
