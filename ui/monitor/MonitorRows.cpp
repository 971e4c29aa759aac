#include "ui/monitor/MonitorRows.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>



namespace {

// The mark's colour: a strong red-orange that white reads on in sunlight, with a glyph of its
// own for each kind, so that it is told without seeing colour.
const QColor MarkColour(0xC4, 0x3C, 0x00);

} // namespace

void TMonitorRows::Use(const QFont &font)
{
    // Asked for many times per batch: the same font (a shared copy) compares at once.
    if (FMeasured && font == FFont)
        return;
    FFont = font;
    FMeasured = true;
    FSprites.clear();
    const QFontMetrics metrics(font);
    FLineHeight = qMax(1, metrics.lineSpacing());
    FAscent = metrics.ascent();
    FCharWidth = qMax(1, metrics.horizontalAdvance(QLatin1Char('0')));
    // The lines are Latin-1 in a fixed-pitch font: glyphs looked up once per character draw the
    // same as drawText without shaping every row anew.
    FRawFont = QRawFont::fromFont(font);
    FGlyph.fill(0);
    FAdvance.fill(FCharWidth);
    if (!FRawFont.isValid())
        return;
    QString all(256, QChar(0));
    for (int c = 0; c < 256; ++c)
        all[c] = QChar(c);
    const QList<quint32> glyphs = FRawFont.glyphIndexesForString(all);
    const QList<QPointF> advances = FRawFont.advancesForGlyphIndexes(glyphs);
    for (int c = 0; c < 256 && c < glyphs.size() && c < advances.size(); ++c) {
        FGlyph[size_t(c)] = glyphs[c];
        FAdvance[size_t(c)] = advances[c].x();
    }
}

void TMonitorRows::Begin(int width, QImage::Format format, qreal ratio, const QColor &bg)
{
    const QSize size = QSize(width, FLineHeight) * ratio;
    if (FRow.size() != size || FRow.format() != format) {
        if (FRow.format() != format)
            FSprites.clear();
        FRow = QImage(size, format);
    }
    FRow.setDevicePixelRatio(ratio);
    FRow.fill(bg);
    FBg = bg;
}

TMonitorRows::Sprites &TMonitorRows::SpritesFor(const QColor &fg)
{
    for (Sprites &s : FSprites)
        if (s.Fg == fg.rgba() && s.Bg == FBg.rgba())
            return s;
    if (FSprites.size() >= 12) // a palette changed more often than there are colours in use
        FSprites.clear();
    FSprites.push_back({fg.rgba(), FBg.rgba(), std::vector<Span>(256 * 64), {}, {}});
    return FSprites.back();
}

const TMonitorRows::Span &TMonitorRows::Sprite(Sprites &s, int c, int sub)
{
    Span &span = s.Spans[size_t(sub << 8 | c)];
    if (span.From >= 0)
        return span;
    // The character alone on the background at that position; what differs from the
    // background is what it leaves.
    const int pad = 2 * FCharWidth + 2;
    const QSize size(2 * pad + 2 * FCharWidth, FLineHeight);
    if (FScratch.size() != size || FScratch.format() != FRow.format())
        FScratch = QImage(size, FRow.format());
    FScratch.fill(QColor::fromRgba(s.Bg));
    {
        QPainter p(&FScratch);
        p.setPen(QColor::fromRgba(s.Fg));
        QGlyphRun run;
        run.setRawFont(FRawFont);
        run.setGlyphIndexes({FGlyph[size_t(c)]});
        run.setPositions({QPointF(0, 0)});
        p.drawGlyphRun(QPointF(pad + sub / 64.0, FAscent), run);
    }
    const quint32 bg = quint32(FScratch.pixel(0, 0));
    span.From = qint32(s.Pixels.size());
    span.Left = span.Right = 0;
    for (int y = 0; y < size.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(FScratch.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (line[x] != bg) {
                s.Pixels.push_back({qint16(x - pad), qint16(y), line[x]});
                span.Left = qMin(span.Left, qint16(x - pad));
                span.Right = qMax(span.Right, qint16(x - pad));
            }
        }
    }
    span.To = qint32(s.Pixels.size());
    return span;
}

const std::vector<TMonitorRows::Pixel> &TMonitorRows::Pair(Sprites &s, int first, int sub, int second, int distance)
{
    const quint64 key = quint64(first) << 32 | quint64(sub) << 24 | quint64(second) << 16 | quint64(distance & 0xffff);
    auto found = s.Pairs.find(key);
    if (found != s.Pairs.end())
        return *found;
    // Both drawn as the painter draws them in a row; every pixel of the two is kept.
    const int pad = 2 * FCharWidth + 2;
    QImage scratch(QSize(2 * pad + 4 * FCharWidth, FLineHeight), FRow.format());
    scratch.fill(QColor::fromRgba(s.Bg));
    {
        QPainter p(&scratch);
        p.setPen(QColor::fromRgba(s.Fg));
        QGlyphRun run;
        run.setRawFont(FRawFont);
        run.setGlyphIndexes({FGlyph[size_t(first)], FGlyph[size_t(second)]});
        run.setPositions({QPointF(0, 0), QPointF(distance / 64.0, 0)});
        p.drawGlyphRun(QPointF(pad + sub / 64.0, FAscent), run);
    }
    const quint32 bg = quint32(scratch.pixel(0, 0));
    std::vector<Pixel> pixels;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x)
            if (line[x] != bg)
                pixels.push_back({qint16(x - pad), qint16(y), line[x]});
    }
    return *s.Pairs.insert(key, std::move(pixels));
}

bool TMonitorRows::Stamp(int x, const QString &text, qsizetype count, const QColor &fg)
{
    Sprites &s = SpritesFor(fg);
    quint32 *bits = reinterpret_cast<quint32 *>(FRow.bits());
    const qsizetype stride = FRow.bytesPerLine() / 4;
    const int width = FRow.width();
    const quint32 bg = quint32(FRow.pixel(0, 0));
    const QChar *chars = text.constData();
    // Where the painter puts each character, in 64ths of a pixel.
    const auto place = [&](qsizetype k, qreal &at) {
        const int c = qMin<int>(chars[k].unicode(), 255);
        const int fixed = qRound((x + at) * 64);
        at += FAdvance[size_t(c)];
        return std::pair{c, fixed};
    };
    qreal at = 0;
    int before = -1, beforeFixed = 0; // the character before and where it went
    for (qsizetype k = 0; k < count; ++k) {
        const auto [c, fixed] = place(k, at);
        const int px = fixed >> 6;
        const Span &span = Sprite(s, c, fixed & 63);
        const bool inside = px + span.Left >= 0 && px + span.Right < width;
        for (qint32 i = span.From; i < span.To; ++i) {
            const Pixel &pixel = s.Pixels[size_t(i)];
            const int tx = px + pixel.Dx;
            if (!inside && (tx < 0 || tx >= width))
                continue;
            quint32 *dst = bits + pixel.Dy * stride + tx;
            if (*dst == bg) {
                *dst = pixel.Value;
                continue;
            }
            // This character and the one before ink this pixel: as the painter blends the
            // two.
            const quint32 *both = nullptr;
            if (before >= 0) {
                const int dx = tx - (beforeFixed >> 6);
                for (const Pixel &p : Pair(s, before, beforeFixed & 63, c, fixed - beforeFixed))
                    if (p.Dx == dx && p.Dy == pixel.Dy)
                        both = &p.Value;
            }
            if (both) {
                *dst = *both;
                continue;
            }
            // Any other overlap: the row back as it was, for the painter to draw. Every
            // pixel these characters set (this one up to here) was the background.
            qreal again = 0;
            for (qsizetype u = 0; u <= k; ++u) {
                const auto [uc, ufixed] = place(u, again);
                const Span &used = Sprite(s, uc, ufixed & 63);
                for (qint32 j = used.From; j < (u < k ? used.To : i); ++j) {
                    const int ux = (ufixed >> 6) + s.Pixels[size_t(j)].Dx;
                    if (ux >= 0 && ux < width)
                        bits[s.Pixels[size_t(j)].Dy * stride + ux] = bg;
                }
            }
            return false;
        }
        before = c;
        beforeFixed = fixed;
    }
    return true;
}

void TMonitorRows::Text(int x, const QString &text, const QColor &fg)
{
    const qreal ratio = FRow.devicePixelRatio();
    const int width = int(FRow.width() / ratio);
    const int cw = FCharWidth;
    // Only the characters that reach into the row: a line of a megabyte costs one row.
    const qsizetype count = x >= width ? 0 : qMin<qsizetype>(text.size(), (width - x) / qMax(1, cw - 1) + 1);
    if (count <= 0)
        return;
    const bool stamps = FRawFont.isValid() && ratio == 1.0
        && (FRow.format() == QImage::Format_RGB32 || FRow.format() == QImage::Format_ARGB32_Premultiplied);
    if (stamps && Stamp(x, text, count, fg))
        return;
    Glyphs(x, text, count, fg);
}

void TMonitorRows::Glyphs(int x, const QString &text, qsizetype count, const QColor &fg)
{
    QPainter p(&FRow);
    p.setPen(fg);
    if (!FRawFont.isValid()) {
        p.setFont(FFont);
        p.drawText(QPointF(x, FAscent), text.left(count));
        return;
    }
    QList<quint32> glyphs(count);
    QList<QPointF> positions(count);
    qreal at = 0;
    for (qsizetype k = 0; k < count; ++k) {
        const size_t c = qMin<size_t>(text[k].unicode(), 255);
        glyphs[k] = FGlyph[c];
        positions[k] = QPointF(at, 0);
        at += FAdvance[c];
    }
    QGlyphRun run;
    run.setRawFont(FRawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.drawGlyphRun(QPointF(x, FAscent), run);
}

void TMonitorRows::Mark(const TLineVerdict &verdict)
{
    if (!Marked(verdict))
        return;
    QPainter p(&FRow);
    const QRect box(0, 0, 2 * FCharWidth + 2, FLineHeight);
    p.fillRect(box, MarkColour);
    QFont bold = FFont;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    // A cross for a checksum that does not add up, an exclamation mark for a line that is wrong
    // in itself.
    p.drawText(box, Qt::AlignCenter, verdict.IsMalformed() ? QStringLiteral("!") : QStringLiteral("\u2717"));
}

QString VerdictTip(const TLineVerdict &v, const QString &line)
{
    if (Marked(v)) {
        QString text = v.Text(line.toLatin1());
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }
    return v.Checksum == TChecksum::Missing ? QStringLiteral("No checksum") : QString();
}

TLineVerdict CheckShownLine(const QString &line)
{
    // Back to the bytes as received (the text is their Latin-1), without a copy on the heap
    // for a line of ordinary length.
    char buffer[256];
    QByteArray heap;
    char *bytes = buffer;
    if (line.size() > qsizetype(sizeof buffer)) {
        heap.resize(line.size());
        bytes = heap.data();
    }
    const QChar *chars = line.constData();
    for (qsizetype i = 0; i < line.size(); ++i)
        bytes[i] = char(qMin<int>(chars[i].unicode(), 255));
    return CheckLine(QByteArrayView(bytes, line.size()));
}
