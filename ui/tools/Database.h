#pragma once

#include <QDialog>

class QTableWidget;

// The entries of the device's navigation database with their values and sources.
class TNavDBForm : public QDialog {
    Q_OBJECT
public:
    explicit TNavDBForm(QWidget *parent = nullptr);

    // Back to the heading and one empty row.
    void ClearList();
    // sourceText is hexadecimal; source 0x80 (low 8 bits) marks an entry that is not listed.
    // Returns false when sourceText is no number.
    bool AddEntry(const QString &name, const QString &sourceText, const QString &valueText);
    // "NMEA 2000", "NMEA 0183", "SeaTalk1" or empty, by the low 8 bits of the code.
    static QString SourceText(quint32 source);

    QTableWidget *DBGrid = nullptr;
};
