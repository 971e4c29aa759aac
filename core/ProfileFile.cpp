#include "core/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// A configuration file is a few kilobytes; this only keeps a misnamed disc image out of memory.
constexpr qint64 MaxProfileSize = 64 * 1024 * 1024;

QString nativeName(const QString &path) { return QDir::toNativeSeparators(path); }

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString cannotCreate(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(nativeName(path), reason);
}

// A write cut short by a full disk or by the process's file-size limit says so in the user's words.
QString writeFailure(const QFileDevice &file)
{
    const QString text = file.errorString();
    if (file.error() == QFileDevice::NoError || text == QString::fromLocal8Bit(std::strerror(ENOSPC))
        || text == QString::fromLocal8Bit(std::strerror(EFBIG)))
        return QStringLiteral("The disk is full.");
    return text;
}

} // namespace

bool TProfileFile::Load()
{
    FLines.clear();
    FLineEnd = QStringLiteral("\r\n");
    FEncoding = TEncoding::Utf8;
    // A link to nothing is a missing file, which a save creates where the link points.
    const QFileInfo info(FileName);
    if (!info.exists())
        return false;
    // A folder, a device or a named pipe: a device file has no end and a pipe waits for a writer.
    if (!info.isFile())
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". It is no ordinary file.")
                             .arg(nativeName(FileName)));
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(nativeName(FileName), file.errorString()));
    // No more than the limit is read, whatever size the file claims (a file of the system's own
    // may claim none).
    const QByteArray bytes = file.size() > MaxProfileSize ? QByteArray() : file.read(MaxProfileSize + 1);
    if (file.size() > MaxProfileSize || bytes.size() > MaxProfileSize)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". It is too large for a "
                                        "configuration file.").arg(nativeName(FileName)));
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2")
                             .arg(nativeName(FileName), file.errorString()));
    // The platform's profile functions also keep files in UTF-16 when they start with its mark.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    QString text;
    if (utf16) {
        FEncoding = bytes.startsWith("\xFF\xFE") ? TEncoding::Utf16LE : TEncoding::Utf16BE;
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        text = decoder(bytes);
        if (decoder.hasError() || text.contains(QChar(0)))
            throw EInOutError(QStringLiteral("Cannot read file \"%1\". It is not a text file.")
                                 .arg(nativeName(FileName)));
    } else {
        // NUL bytes never occur in a text file; a stray binary file must not pass for an empty
        // profile.
        if (bytes.contains('\0'))
            throw EInOutError(QStringLiteral("Cannot read file \"%1\". It is not a text file.")
                                 .arg(nativeName(FileName)));
        // UTF-8 when it decodes cleanly, else the single-byte code page of older files.
        // A UTF-8 mark before bytes that are no UTF-8 (Latin-1 letters added by an editor) is
        // still a mark: it must not hide the first section, and a save puts it back.
        const bool mark = bytes.startsWith("\xEF\xBB\xBF");
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        FEncoding = mark ? TEncoding::Utf8Bom : TEncoding::Utf8;
        if (utf8.hasError()) {
            text = QString::fromLatin1(mark ? bytes.mid(3) : bytes);
            FEncoding = mark ? TEncoding::Latin1Bom : TEncoding::Latin1;
        }
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    SetText(text);
    return true;
}

void TProfileFile::SetText(const QString &text)
{
    // CR LF, LF or CR alone (older Mac editors) each end a line; the first one found is how the
    // file's lines end when it is written again. A text in one line would hide every key.
    FLines.clear();
    FLineEnd.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        const qsizetype width = ch == QLatin1Char('\r') && text.mid(i + 1, 1) == QLatin1String("\n") ? 2 : 1;
        if (FLineEnd.isEmpty())
            FLineEnd = text.mid(i, width);
        FLines << text.mid(start, i - start);
        i += width - 1;
        start = i + 1;
    }
    // The text after the last line end is a line only when it holds something.
    if (start < text.size())
        FLines << text.mid(start);
    if (FLineEnd.isEmpty())
        FLineEnd = QStringLiteral("\r\n");
}

QString TProfileFile::Text() const
{
    QString out;
    for (const QString &line : FLines) {
        out += line;
        out += FLineEnd;
    }
    return out;
}

QByteArray TProfileFile::Encoded() const
{
    const QString text = Text();
    switch (FEncoding) {
    case TEncoding::Utf8: return text.toUtf8();
    case TEncoding::Utf8Bom: return "\xEF\xBB\xBF" + text.toUtf8();
    case TEncoding::Latin1:
    case TEncoding::Latin1Bom:
        for (const QChar ch : text)
            if (ch.unicode() > 0xFF)
                throw EInOutError(cannotCreate(FileName, QStringLiteral(
                    "The file is stored in the Latin-1 character set, which cannot hold the "
                    "character \"%1\".").arg(ch)));
        return (FEncoding == TEncoding::Latin1Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toLatin1();
    case TEncoding::Utf16LE:
    case TEncoding::Utf16BE: {
        QStringEncoder encoder(FEncoding == TEncoding::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::WriteBom);
        return encoder(text);
    }
    }
    return text.toUtf8();
}

void TProfileFile::Save() const
{
    const QByteArray bytes = Encoded();
    const QFileInfo info(FileName);
    // QSaveFile renames over the target, which would replace a file the user made read-only.
    if (info.exists() && !info.isWritable())
        throw EInOutError(cannotCreate(FileName, QStringLiteral("Permission denied")));
    QSaveFile file(FileName);
    // Unbuffered, so that a short write (disk full, size limit) shows in write()'s result: the
    // buffered flush inside commit() takes a short write for success and renames a cut file into
    // place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // No new file may be made beside it (a read-only folder), but the file itself may be
        // written.
        if (info.exists() && info.isFile() && info.isWritable()) {
            WriteInPlace(bytes);
            return;
        }
        throw EInOutError(cannotCreate(FileName, file.errorString()));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = writeFailure(file);
        file.cancelWriting();
        throw EInOutError(cannotCreate(FileName, reason));
    }
    if (!file.commit())
        throw EInOutError(cannotCreate(FileName, writeFailure(file)));
}

void TProfileFile::WriteInPlace(const QByteArray &bytes) const
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw EInOutError(cannotCreate(FileName, file.errorString()));
    const QByteArray old = file.readAll();
    bool ok = file.error() == QFileDevice::NoError && file.seek(0) && file.write(bytes) == bytes.size()
              && file.resize(bytes.size());
#ifdef Q_OS_UNIX
    ok = ok && ::fsync(file.handle()) == 0;
#endif
    if (ok)
        return;
    const QString reason = writeFailure(file);
    // The old text goes back into the room it had.
    file.unsetError();
    if (file.seek(0))
        file.write(old);
    file.resize(old.size());
    throw EInOutError(cannotCreate(FileName, reason));
}

bool TProfileFile::IsHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool TProfileFile::IsKeyLine(const QString &line, TKeyLine *out)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    if (out) {
        out->Key = t.left(eq).trimmed();
        out->Value = t.mid(eq + 1).trimmed();
        // As the platform reads it: a value enclosed in one pair of quotes loses them.
        const QString &v = out->Value;
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
            && v.back() == v.front())
            out->Value = v.mid(1, v.size() - 2);
    }
    return !t.left(eq).trimmed().isEmpty();
}

int TProfileFile::SectionLine(const QString &section) const
{
    QString name;
    for (int i = 0; i < FLines.size(); ++i)
        if (IsHeader(FLines.at(i), &name) && sameName(name, section))
            return i;
    return -1;
}

int TProfileFile::SectionEnd(int header) const
{
    int i = header + 1;
    while (i < FLines.size() && !IsHeader(FLines.at(i)))
        ++i;
    return i;
}

bool TProfileFile::SectionExists(const QString &section) const { return SectionLine(section) >= 0; }

QList<std::pair<QString, QString>> TProfileFile::ReadSectionValues(const QString &section) const
{
    QList<std::pair<QString, QString>> out;
    const int header = SectionLine(section);
    if (header < 0)
        return out;
    const int end = SectionEnd(header);
    TKeyLine kl;
    for (int i = header + 1; i < end; ++i)
        if (IsKeyLine(FLines.at(i), &kl))
            out.append({kl.Key, kl.Value});
    return out;
}

QStringList TProfileFile::ReadSection(const QString &section) const
{
    QStringList keys;
    for (const auto &kv : ReadSectionValues(section))
        keys << kv.first;
    return keys;
}

bool TProfileFile::ValueExists(const QString &section, const QString &key) const
{
    for (const auto &kv : ReadSectionValues(section))
        if (sameName(kv.first, key))
            return true;
    return false;
}

QString TProfileFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int header = SectionLine(section);
    if (header < 0)
        return def;
    const int end = SectionEnd(header);
    TKeyLine kl;
    for (int i = header + 1; i < end; ++i)
        if (IsKeyLine(FLines.at(i), &kl) && sameName(kl.Key, key))
            return kl.Value;
    return def;
}

void TProfileFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A line break would start a line of its own, which a later read could take for a key or a
    // section; a NUL makes the file no text file.
    for (const QChar ch : value)
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch.unicode() == 0)
            throw EInOutError(QStringLiteral("Cannot write \"%1\" into file \"%2\": the value \"%3\" "
                                             "holds a line break, which a configuration file cannot hold.")
                                  .arg(key, nativeName(FileName), QString(value).replace(QLatin1Char('\r'), QLatin1Char(' '))));
    // The readers take blanks off both ends and one pair of enclosing quotes.
    QString text = value;
    const bool enclosed = text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\''))
                          && text.back() == text.front();
    if (enclosed || text.trimmed() != text)
        text = QLatin1Char('"') + text + QLatin1Char('"');
    const QString line = key + QLatin1Char('=') + text;
    int header = SectionLine(section);
    if (header < 0) {
        FLines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    const int end = SectionEnd(header);
    TKeyLine kl;
    int last = header; // the last line of the section that is not blank
    for (int i = header + 1; i < end; ++i) {
        if (IsKeyLine(FLines.at(i), &kl) && sameName(kl.Key, key)) {
            FLines[i] = line;
            return;
        }
        if (!FLines.at(i).trimmed().isEmpty())
            last = i;
    }
    FLines.insert(last + 1, line);
}

void TProfileFile::EraseSection(const QString &section)
{
    // Every section of that name goes, as a second one would otherwise surface on the next read.
    for (int header = SectionLine(section); header >= 0; header = SectionLine(section))
        FLines.erase(FLines.begin() + header, FLines.begin() + SectionEnd(header));
}

QString QuoteTableField(const QString &field)
{
    bool quote = false;
    for (const QChar ch : field)
        quote = quote || ch.unicode() <= ' ' || ch == QLatin1Char(',') || ch == QLatin1Char('"');
    if (!quote)
        return field;
    return QLatin1Char('"') + QString(field).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QStringList SplitTableValue(const QString &value, bool *blankSplit)
{
    if (blankSplit)
        *blankSplit = false;
    QStringList fields;
    const qsizetype n = value.size();
    auto blank = [&](qsizetype i) { return i < n && value.at(i).unicode() <= ' '; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString field;
        if (value.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (value.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && value.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += value.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && value.at(i).unicode() > ' ' && value.at(i) != QLatin1Char(','))
                ++i;
            field = value.mid(start, i - start);
        }
        fields << field;
        while (blank(i))
            ++i;
        if (i < n && value.at(i) == QLatin1Char(',')) {
            if (i + 1 == n)
                fields << QString();
            do
                ++i;
            while (blank(i));
        } else if (i < n && blankSplit) {
            *blankSplit = true;
        }
    }
    return fields;
}
