#include "core/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// A configuration file is a few kilobytes; this only keeps a misnamed disc image out of memory.
constexpr qint64 MaxProfileSize = 64 * 1024 * 1024;

QString nativeName(const QString &path) { return QDir::toNativeSeparators(path); }

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

bool TProfileFile::Load()
{
    FLines.clear();
    FLineEnd = QStringLiteral("\r\n");
    QFile file(FileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(nativeName(FileName), file.errorString()));
    if (file.size() > MaxProfileSize)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". It is too large for a "
                                        "configuration file.").arg(nativeName(FileName)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Cannot read file \"%1\". %2")
                             .arg(nativeName(FileName), file.errorString()));
    // The platform's profile functions also keep files in UTF-16 when they start with its mark.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    QString text;
    if (utf16) {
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
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = QString::fromLatin1(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    SetText(text);
    return true;
}

void TProfileFile::SetText(const QString &text)
{
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    FLineEnd = (lf > 0 && text.at(lf - 1) == QLatin1Char('\r')) || lf < 0 ? QStringLiteral("\r\n")
                                                                          : QStringLiteral("\n");
    FLines = text.split(QLatin1Char('\n'));
    for (QString &line : FLines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // The text after the last line end is no line of its own.
    if (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast();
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

void TProfileFile::Save() const
{
    const QFileInfo info(FileName);
    // QSaveFile renames over the target, which would replace a file the user made read-only.
    if (info.exists() && !info.isWritable())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(nativeName(FileName), QStringLiteral("Permission denied")));
    QSaveFile file(FileName);
    // Unbuffered, so that a short write (disk full, size limit) shows in write()'s result: the
    // buffered flush inside commit() takes a short write for success and renames a cut file into
    // place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(nativeName(FileName), file.errorString()));
    const QByteArray bytes = Text().toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                                    : QStringLiteral("The disk is full.");
        file.cancelWriting();
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(nativeName(FileName), reason));
    }
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(nativeName(FileName), file.errorString()));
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
    // A line break inside a value (a device name with a stray CR) would start a line of its own,
    // which a later read could take for a key or a section.
    QString text = value;
    for (QChar &ch : text)
        if (ch.unicode() < 0x20)
            ch = QLatin1Char(' ');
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

QStringList SplitTableValue(const QString &value)
{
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
        }
    }
    return fields;
}
