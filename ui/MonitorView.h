#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QString>

#include <deque>

// The data monitor: a read-only view of whole lines in a fixed-pitch font. It only lays out and
// paints the lines in sight, so a full-speed data stream costs little more than storing the text.
// Lines are selected whole (drag, Shift+click, Ctrl+A) and copied with Ctrl+C or the context menu.
class TMonitorView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TMonitorView(QWidget *parent = nullptr);

    int LineCount() const { return int(FLines.size()); }
    const QString &Line(int index) const { return FLines[size_t(index)].Text; }
    // The key a line was stored with (table mode compares these).
    const QByteArray &Key(int index) const { return FLines[size_t(index)].Key; }
    void AppendLine(const QString &text, const QByteArray &key = {});
    void ReplaceLine(int index, const QString &text);
    void RemoveFirstLine();
    void ScrollToEnd();
    void clear();
    QString toPlainText() const;
    QString SelectedText() const;
    void SelectAll();
    // The background: the normal window colour, or the button face (grey) when greyed.
    void SetGrey(bool grey);
    bool IsGrey() const { return FGrey; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;

private:
    struct Entry {
        QString Text;
        QByteArray Key;
    };
    int LineHeight() const;
    int VisibleLines() const;
    int LineAt(int y) const;
    void UpdateScrollRange();
    void CopySelection() const;

    std::deque<Entry> FLines;
    int FAnchor = -1; // selection: whole lines from FAnchor to FCursor
    int FCursor = -1;
    bool FGrey = false;
};
