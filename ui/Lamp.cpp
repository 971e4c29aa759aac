#include "ui/Lamp.h"

#include <QPainter>

TLamp::TLamp(QWidget *parent) : QWidget(parent)
{
    setFixedSize(13, 13);
}

void TLamp::SetOn(bool on)
{
    if (FOn == on)
        return;
    FOn = on;
    update();
}

void TLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, FOn ? QColor(230, 20, 20) : palette().color(QPalette::Button));
    p.setPen(QColor(96, 96, 96));
    p.drawRect(r);
}
