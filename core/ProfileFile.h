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
    // Writes the whole profile to FileName; on failure raises EInOutError and leaves the file as it
    // was.
    void Save() const;

    bool SectionExists(const QString &section) const;
    // Key names of a section in file order (duplicates and all).
    QStringList ReadSection(const QString &section) const;
    // Keys and values of a section in file order.
    QList<std::pair<QString, QString>> ReadSectionValues(const QString &section) const;
    // The value of the first key of that name in the first section of that name.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    bool ValueExists(const QString &section, const QString &key) const;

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

    QStringList FLines;
    QString FLineEnd = QStringLiteral("\r\n");
};

// Splits a table value into fields: commas separate fields (an empty field between two commas, or
// after a final comma, counts); outside double quotes a blank or control character also ends a
// field and blanks between fields are skipped; a quoted field may hold commas and blanks, a doubled
// quote standing for one quote.
QStringList SplitTableValue(const QString &value);
