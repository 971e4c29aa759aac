#pragma once

#include "core/SentenceDecoder.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QTableWidget;

// "Sentence Details": one monitor line decoded, field by field. A window of its own beside the
// main window, so that the main window keeps its layout whether it is used or not.
class TSentenceDetails : public QWidget {
    Q_OBJECT
public:
    // The lines before and after the chosen one that may hold the other parts of its AIS message.
    static constexpr int AisContext = TAisAssembler::MaxParts - 1;

    explicit TSentenceDetails(QWidget *parent = nullptr);
    void SetNameLookup(TPgnDecoder::TNameLookup names) { FNames = std::move(names); }

    // lines: the monitor's lines around the chosen one (only these are decoded); index: the chosen one.
    void ShowLine(const QStringList &lines, int index);
    const TDecodedSentence &Shown() const { return FShown; }
    QString ShownLine() const { return FLine; }

    // Decodes lines[index], with the other parts of a multi-part AIS message from its neighbours.
    static TDecodedSentence DecodeInContext(const QStringList &lines, int index,
                                            const TPgnDecoder::TNameLookup &names = {});

    QLabel *lblDetailsLine = nullptr;
    QLabel *lblDetailsTitle = nullptr;
    QLabel *lblDetailsVerdict = nullptr;
    QTableWidget *grdDetails = nullptr;

private:
    TPgnDecoder::TNameLookup FNames;
    TDecodedSentence FShown;
    QString FLine;
};
