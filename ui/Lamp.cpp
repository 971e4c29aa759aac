#include "ui/Lamp.h"

#include <QHelpEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolTip>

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

QString TLamp::ToolTipText() const
{
    QStringList parts;
    if (!FMeaning.isEmpty())
        parts << FMeaning;
    if (!toolTip().isEmpty())
        parts << toolTip();
    return parts.join(QStringLiteral("\n\n"));
}

QString TLamp::ToolTipHtml() const
{
    // As paragraphs, so that the tip wraps instead of running across the screen.
    QStringList paragraphs;
    for (const QString &p : ToolTipText().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        paragraphs << QStringLiteral("<p>%1</p>").arg(p.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    return paragraphs.join(QString());
}

bool TLamp::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = ToolTipHtml();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// A round lens in a dark rim: a bright red with a glint when lit, a dull dark red when not, so
// that it reads as a lamp and not as a box to tick.
void TLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QRadialGradient lens(r.center() - QPointF(r.width() * 0.18, r.height() * 0.18), r.width() * 0.65);
    if (FOn) {
        lens.setColorAt(0.0, QColor(255, 210, 200));
        lens.setColorAt(0.35, QColor(255, 40, 30));
        lens.setColorAt(1.0, QColor(170, 0, 0));
    } else {
        lens.setColorAt(0.0, QColor(150, 110, 110));
        lens.setColorAt(1.0, QColor(70, 40, 40));
    }
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.setBrush(lens);
    p.drawEllipse(r);
}
