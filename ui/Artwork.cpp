/*
 * Supplies the connection glyph and the logo, taken from resource bitmaps at 100 % and drawn with
 * QPainter for denser screens. Both painters start from canvas(), whose pixmap carries its pixel
 * ratio, so the shapes are given in logical units and one set of coordinates serves each scale.
 */
#include "ui/Artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr qreal Scales[] = {1.5, 2.0, 3.0};

// Rounds up so that a fraction of a pixel is not cut off: 13 at 1.5 is 19.5 and gives 20 pixels.
// The fill is needed because a new pixmap's contents are undefined.
QPixmap canvas(QSize size, qreal dpr)
{
    QPixmap pm(qCeil(size.width() * dpr), qCeil(size.height() * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap paintGlyph(bool connected, qreal dpr)
{
    QPixmap pm = canvas({13, 13}, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen's width: the 1 wide rim then covers 0 to 13 and is not clipped at the
    // edge.
    const QRectF disc(0.5, 0.5, 12, 12);
    QRadialGradient shade(QPointF(4.5, 4.5), 8);
    if (connected) {
        shade.setColorAt(0, QColor(127, 227, 154));
        shade.setColorAt(1, QColor(28, 144, 54));
        p.setPen(QPen(QColor(13, 90, 31), 1));
    } else {
        shade.setColorAt(0, QColor(214, 214, 214));
        shade.setColorAt(1, QColor(150, 150, 150));
        p.setPen(QPen(QColor(108, 108, 108), 1));
    }
    p.setBrush(shade);
    p.drawEllipse(disc);
    if (!connected) {
        p.setPen(QPen(QColor(192, 32, 32), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.8, 3.8), QPointF(9.2, 9.2));
        p.drawLine(QPointF(9.2, 3.8), QPointF(3.8, 9.2));
    }
    return pm;
}

} // namespace

QIcon ConnGlyph(bool connected)
{
    QIcon icon(connected ? QStringLiteral(":/CONN_ON.png") : QStringLiteral(":/CONN_OFF.png"));
    // QIcon picks the nearest of these by itself when it is drawn.
    for (qreal dpr : Scales)
        icon.addPixmap(paintGlyph(connected, dpr));
    return icon;
}

QPixmap LogoPixmap(qreal dpr)
{
    if (dpr <= 1.0)
        return QPixmap(QStringLiteral(":/logo.png"));
    QPixmap pm = canvas({120, 41}, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, 120, 41), QColor(11, 61, 107));
    QPainterPath sea;
    sea.moveTo(0, 30);
    sea.cubicTo(30, 25, 50, 33, 80, 29);
    sea.cubicTo(95, 27, 110, 27, 120, 29);
    sea.lineTo(120, 41);
    sea.lineTo(0, 41);
    sea.closeSubpath();
    p.fillPath(sea, QColor(31, 111, 178));
    QFont name;
    name.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    name.setBold(true);
    name.setPixelSize(15);
    p.setFont(name);
    p.setPen(Qt::white);
    p.drawText(QPointF(8, 20), QStringLiteral("KESTRIMO"));
    QFont line = name;
    line.setBold(false);
    line.setPixelSize(8);
    p.setFont(line);
    p.setPen(QColor(160, 200, 238));
    p.drawText(QPointF(8, 34), QStringLiteral("marine data multiplexers"));
    return pm;
}

QPixmap LogoPixmap()
{
    // Qt gives the highest ratio among the screens here, so with mixed screens the logo is painted
    // for the densest.
    return LogoPixmap(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
}
