#pragma once

#include <QColor>
#include <QWidget>

// A small square lamp: button face when off, red when on.
class TLamp : public QWidget {
    Q_OBJECT
public:
    explicit TLamp(QWidget *parent = nullptr);
    bool IsOn() const { return FOn; }
    void SetOn(bool on);
    QSize sizeHint() const override { return {13, 13}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool FOn = false;
};
