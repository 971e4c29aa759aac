#pragma once

#include <QDialog>

class QProgressBar;

// The device's four load figures as bars, fed by its statistics reports.
class TStats : public QDialog {
    Q_OBJECT
public:
    explicit TStats(QWidget *parent = nullptr);

    void FormShow();

    QProgressBar *DBUse = nullptr;
    QProgressBar *CanRX = nullptr;
    QProgressBar *CanTX = nullptr;
    QProgressBar *ProcTime = nullptr;

public slots:
    // Only the menu command hides the window.
    void reject() override {}

protected:
    void showEvent(QShowEvent *event) override;
};
