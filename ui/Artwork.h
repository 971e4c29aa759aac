#pragma once

#include <QIcon>
#include <QPixmap>

// The program's glyphs and logo, sharp at any scale: the drawn bitmaps at 100 %, painted anew at
// the pixel density of larger scales.
QIcon ConnGlyph(bool connected);    // "CONN_ON" / "CONN_OFF", 13 by 13
QPixmap LogoPixmap();               // the logo, 120 by 41, for the screen's present scale
QPixmap LogoPixmap(qreal dpr);
