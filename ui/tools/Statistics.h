#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The device's four load figures as bars, fed by its statistics reports, each with its figure
// above it.
class TStats : public QDialog {
    Q_OBJECT
public:
    explicit TStats(QWidget *parent = nullptr);

    void FormShow();

    QProgressBar *DBUse = nullptr;
    QProgressBar *CanRX = nullptr;
    QProgressBar *CanTX = nullptr;
    QProgressBar *ProcTime = nullptr;

    // The figure shown above a bar, in the unit of its scale: "35 %", "2.6 ms".
    static QString FigureText(const QProgressBar *bar);

signals:
    // Its close button, Esc or the window manager closed it: the menu's check mark follows.
    void Closed();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
};
