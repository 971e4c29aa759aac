#pragma once

#include "core/FileError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// A profile ("INI") text file with the semantics of the Windows profile functions: section and key
// names compare without case, writing a key replaces its line in place or adds it after the last
// line of its section, a new section goes to the end, and every line we do not touch (comments,
// unknown sections, odd lines) is written back as it was. Held in memory; Save writes it atomically.
class TProfileFile {
public:
    TProfileFile() = default;
    explicit TProfileFile(const QString &fileName) : FileName(fileName) {}

    // Reads FileName. A missing file gives an empty profile and returns false; a file that cannot
    // be read, or is not text, raises EInOutError.
    bool Load();
    // Parses text as the contents of a file.
    void SetText(const QString &text);
    QString Text() const;
    // Writes the whole profile to FileName in the encoding it was read in; on failure raises
    // EInOutError and leaves the file as it was. A file the user may write in a folder where no new
    // file can be made (a read-only folder) is written in place, and put back when that fails.
    void Save() const;

    bool SectionExists(const QString &section) const;
    // Key names of a section in file order (duplicates and all).
    QStringList ReadSection(const QString &section) const;
    // Keys and values of a section in file order.
    QList<std::pair<QString, QString>> ReadSectionValues(const QString &section) const;
    // The value of the first key of that name in the first section of that name.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // The value reads back exactly as given: one with blanks at its ends, or enclosed in quotes,
    // gets a pair of quotes that the readers take off again. A line break, which no profile file
    // can hold in a value, raises EInOutError and changes nothing.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void EraseSection(const QString &section);

    QString FileName;

private:
    struct TKeyLine {
        QString Key;
        QString Value;
    };
    // Index of the header line of the first section of that name, -1 when there is none.
    int SectionLine(const QString &section) const;
    // One past the last line that belongs to the section whose header is at line header.
    int SectionEnd(int header) const;
    static bool IsHeader(const QString &line, QString *name = nullptr);
    static bool IsKeyLine(const QString &line, TKeyLine *out = nullptr);

    // How the file was stored, so that a save keeps it.
    enum class TEncoding { Utf8, Utf8Bom, Latin1, Latin1Bom, Utf16LE, Utf16BE };
    QByteArray Encoded() const;
    void WriteInPlace(const QByteArray &bytes) const;

    QStringList FLines;
    QString FLineEnd = QStringLiteral("\r\n");
    TEncoding FEncoding = TEncoding::Utf8;
};

// A table field as the splitter below gives it back: quoted when it holds a blank, a control
// character, a comma or a quote.
QString QuoteTableField(const QString &field);

// Splits a table value into fields: commas separate fields (an empty field between two commas, or
// after a final comma, counts); outside double quotes a blank or control character also ends a
// field and blanks between fields are skipped; a quoted field may hold commas and blanks, a doubled
// quote standing for one quote.
// blankSplit, when given, tells whether a blank or control character outside quotes started a new
// field without a comma (a text with blanks that was not quoted).
QStringList SplitTableValue(const QString &value, bool *blankSplit = nullptr);
