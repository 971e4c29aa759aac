#pragma once

#include <QDialog>

// Shown by its menu command; its contents come with the tool that uses it.
class TNavDBForm : public QDialog {
    Q_OBJECT
public:
    explicit TNavDBForm(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TNavDBForm"));
        setWindowTitle(QStringLiteral("Navigation Database"));
    }
};
