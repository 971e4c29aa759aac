#pragma once

#include "core/LineVerdict.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QString>

#include <array>
#include <vector>

class QPainter;

// How the monitor draws a row: the metrics of its fixed-pitch font, and each character's pixels
// rendered once per pair of colours and position within a pixel, so that a row is put together
// by setting those pixels rather than by blending every glyph anew. Where that would not give
// what the painter gives (a scaled screen, two characters inking the same pixel) the row is
// drawn as glyphs by the painter.
class TMonitorRows {
public:
    // Measures the font again when it is not the one measured last.
    void Use(const QFont &font);
    int LineHeight() const { return FLineHeight; }
    int CharWidth() const { return FCharWidth; }
    // The verdict margin's width, its gap included.
    int MarginWidth() const { return 2 * FCharWidth + 4; }

    // Starts a row of the given size filled with bg; format and ratio are the screen's.
    void Begin(int width, QImage::Format format, qreal ratio, const QColor &bg);
    // Draws text from x (pixels from the row's left) in fg on the row's background.
    void Text(int x, const QString &text, const QColor &fg);
    // The verdict mark in the margin, for a line that is marked.
    void Mark(const TLineVerdict &verdict);
    const QImage &Row() const { return FRow; }

private:
    struct Pixel {
        qint16 Dx, Dy; // from the pixel the character's position falls in
        quint32 Value;
    };
    // Where a character's pixels are in Pixels, [From, To), and how far they reach left and right.
    struct Span {
        qint32 From = -1, To = -1;
        qint16 Left = 0, Right = 0;
    };
    // The pixels each character leaves on the background, per position within a pixel
    // (in 64ths), looked up by (position << 8 | character).
    struct Sprites {
        QRgb Fg, Bg;
        std::vector<Span> Spans;
        std::vector<Pixel> Pixels;
        // Two characters side by side, for the pixels both ink: by (first, its position,
        // second, the second's distance in 64ths).
        QHash<quint64, std::vector<Pixel>> Pairs;
    };
    Sprites &SpritesFor(const QColor &fg);
    const Span &Sprite(Sprites &s, int c, int sub);
    const std::vector<Pixel> &Pair(Sprites &s, int first, int sub, int second, int distance);
    bool Stamp(int x, const QString &text, qsizetype count, const QColor &fg);
    void Glyphs(int x, const QString &text, qsizetype count, const QColor &fg);

    QFont FFont;
    bool FMeasured = false;
    int FLineHeight = 1;
    int FAscent = 0;
    int FCharWidth = 1;
    QRawFont FRawFont;
    std::array<quint32, 256> FGlyph{};
    std::array<qreal, 256> FAdvance{};
    std::vector<Sprites> FSprites;
    QImage FScratch; // one character drawn alone
    QImage FRow;
    QColor FBg;
};

// What a line's verdict shows in the monitor: a mark for a wrong or malformed line.
inline bool Marked(const TLineVerdict &v) { return !v.Good(); }
// The line's tooltip: why it is marked, or that it has no checksum; empty for a right line.
QString VerdictTip(const TLineVerdict &v, const QString &line);
// The verdict of a line as shown (Latin-1 text, without its line end).
TLineVerdict CheckShownLine(const QString &line);
