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
    FSprites.push_back({fg.rgba(), FBg.rgba(), std::vector<std::pair<qint32, qint32>>(256 * 64, {-1, -1}), {}});
    return FSprites.back();
}

std::pair<qint32, qint32> TMonitorRows::Sprite(Sprites &s, int c, int sub)
{
    std::pair<qint32, qint32> &span = s.Spans[size_t(c << 6 | sub)];
    if (span.first >= 0)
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
    span.first = qint32(s.Pixels.size());
    for (int y = 0; y < size.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(FScratch.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
            if (line[x] != bg)
                s.Pixels.push_back({qint16(x - pad), qint16(y), line[x]});
    }
    span.second = qint32(s.Pixels.size());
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
    uchar *bits = FRow.bits();
    const qsizetype stride = FRow.bytesPerLine();
    const int width = FRow.width(), height = FRow.height();
    const quint32 bg = quint32(FRow.pixel(0, 0));
    const QChar *chars = text.constData();
    FStamped.clear();
    qreal at = 0;
    int before = -1, beforeFixed = 0; // the character before and where it went
    for (qsizetype k = 0; k < count; ++k) {
        const int c = qMin<int>(chars[k].unicode(), 255);
        // Where the painter puts the character: in 64ths of a pixel.
        const int fixed = qRound((x + at) * 64);
        at += FAdvance[size_t(c)];
        const int px = fixed >> 6;
        const auto [from, to] = Sprite(s, c, fixed & 63);
        for (qint32 i = from; i < to; ++i) {
            const Pixel &pixel = s.Pixels[size_t(i)];
            const int tx = px + pixel.Dx;
            if (tx < 0 || tx >= width || pixel.Dy >= height)
                continue;
            auto *dst = reinterpret_cast<quint32 *>(bits + pixel.Dy * stride) + tx;
            if (*dst != bg) {
                // This character and the one before ink this pixel: as the painter blends
                // the two. Any other overlap: back to the row as it was (every pixel set
                // here was the background), for the painter to draw.
                const quint32 *both = nullptr;
                if (before >= 0) {
                    const int dx = tx - (beforeFixed >> 6);
                    for (const Pixel &p : Pair(s, before, beforeFixed & 63, c, fixed - beforeFixed))
                        if (p.Dx == dx && p.Dy == pixel.Dy)
                            both = &p.Value;
                }
                if (!both) {
                    for (quint32 *set : FStamped)
                        *set = bg;
                    FStamped.clear();
                    return false;
                }
                *dst = *both;
                continue;
            }
            *dst = pixel.Value;
            FStamped.push_back(dst);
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
