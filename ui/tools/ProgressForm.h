#pragma once

#include <QDialog>

// Shown by its menu command; its contents come with the tool that uses it.
class TProgress : public QDialog {
    Q_OBJECT
public:
    explicit TProgress(QWidget *parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("TProgress"));
        setWindowTitle(QStringLiteral("Progress"));
    }
};
