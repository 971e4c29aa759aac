#pragma once

#include "core/DeviceTables.h"

#include <QHeaderView>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QTableWidget>

class QComboBox;
class QPushButton;

// Fonts of the grids: cell text, and labels (headers, row numbers, list letters, status).
QFont GridTextFont();
QFont GridLabelFont();

// The grid behind the three device tables. Data rows are the widget's rows 0..n-1 (the header row
// is the header view above them); column 0 holds the row number and selects a row for deletion.
// Every value is cell text; tick cells hold "1" or "0".
class TBaseGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TBaseGrid(QWidget *parent = nullptr);

    int Count() const { return rowCount(); }
    // Deletes the current row; the Delete button stays enabled while rows remain.
    void Delete();
    void Clear();

    // The copy holds edits that are not yet stored in the device: set by the user's edits in the
    // grid and by the main window's buttons, cleared when the copy and the device agree again.
    bool Modified() const { return FModified; }
    void SetModified(bool modified);

    QString Cell(int row, int col) const;
    void SetCell(int row, int col, const QString &text);

    // A row read from the device with values the grid cannot hold: what was cut, one text per
    // field. The row shows it (row number in orange, the texts as its tooltip) until it is
    // stored, deleted or the table refilled.
    void MarkRowCut(int row, const QStringList &cuts);
    QStringList RowCuts(int row) const;
    QList<int> CutRows() const; // from 0
    void ClearRowCuts();

    QIcon bmCheck;   // drawn for a tick cell holding "1"
    QIcon bmUnCheck; // drawn for any other tick cell
    QPushButton *DeleteButton = nullptr; // not owned; set by the main window

    // How a column is drawn and edited.
    enum TCellKind { ckRowNumber, ckTick, ckText, ckLetter, ckStatus };
    virtual TCellKind ColumnKind(int col) const;
    // A column whose cells are only grid lines (device-dependent columns that are switched off).
    virtual bool ColumnShown(int col) const { return true; }
    // How a text column is typed in: an input mask in Qt's notation, or a length with only the
    // characters that can be sent (in upper case, or digits only). Neither: not typed in.
    struct TEditRule {
        QString Mask;
        int MaxLength = 0;
        bool Upper = false;
        bool DigitsOnly = false;
    };
    virtual TEditRule EditRule(int col) const { return {}; }
    bool Editable(int col) const;
    // Why a finished edit of the column is not taken; empty when it is.
    virtual QString RefuseReason(int col, const QString &text) const { return {}; }
    virtual bool TickToggles(int col) const { return false; }
    // The header: a label per column and the framed group labels above them.
    struct THeaderGroup {
        int First, Last;
        QString Text;
    };
    virtual QString HeaderLabel(int col) const { return {}; }
    // What a short column label stands for, shown over the header.
    virtual QString HeaderToolTip(int col) const { return {}; }
    virtual QList<THeaderGroup> HeaderGroups() const { return {}; }
    virtual bool HeaderDark(int col) const { return true; }
    // Called by the delegate for every cell.
    virtual void PaintCell(QPainter *p, const QStyleOptionViewItem &opt, int row, int col) const;

signals:
    // A cell changed by a click, a key or an editor; the row is a data row.
    void CellEdited(int row, int col);
    // A finished edit was not taken (the cell keeps its text); why, for the user.
    void InputRefused(const QString &why);
    void ModifiedChanged(bool modified);
    // Rows were marked as cut, or marks went with their rows or a store.
    void CutRowsChanged();

protected:
    // Appends a row of cell texts, makes it current with the cursor on cursorCol.
    int AppendRow(const QStringList &cells, int cursorCol);
    void SetupColumns(const QList<int> &widths, int headerHeight);
    // Hooks for the subclasses; return true when the event was handled.
    virtual bool KeyOnCell(QKeyEvent *event, int row, int col);
    virtual void CellToggled(int row, int col) {}
    virtual void CellSelected(int row, int col) {}

    bool DeleteKeyDeletes = true; // the Modbus grid has no such key

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // True when the click toggled a tick cell.
    bool ToggleAt(const QPoint &pos);
    // True when the cell is a tick that toggles (by a click or Space) and was toggled.
    bool ToggleCell(int row, int col);

private:
    void currentChangedTo(int row, int col);
    bool FModified = false;
};

// The header row, drawn by the grid: one label per column in the lower half, group labels framed
// in the upper half when the grid has groups.
class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(TBaseGrid *grid);

protected:
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    TBaseGrid *FGrid;
};

// Paints every cell through the grid and gives editable text columns a masked line editor.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridDelegate(TBaseGrid *grid);
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &opt,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TBaseGrid *FGrid;
};

// The filter and routing table (at most 50 rows), columns as the device's record: 1..7 input
// ticks, 8 source address, 9 sentence, 10 divisor, 11..15 output ticks.
class TRouteGrid : public TBaseGrid {
    Q_OBJECT
public:
    explicit TRouteGrid(QWidget *parent = nullptr);

    // Channel flags: which device-dependent columns are shown.
    enum : quint8 { chSeaTalk = 1, chN2K = 2, chOutput2 = 4, chWiFi = 8 };
    quint8 Channels() const { return FChannels; }
    void SetChannels(quint8 flags);
    void SetChannel(quint8 flag, bool on);

    // -1 when the table is full; append false merges a sentence that is already listed.
    int Add(const QString &sentence, const QString &divisor, int inputMask, int outputMask, int sourceAddress,
            bool append);
    int Add(const TRouteRow &row, bool append);
    bool Get(int index, TRouteRow &row) const;

    TCellKind ColumnKind(int col) const override;
    bool ColumnShown(int col) const override;
    TEditRule EditRule(int col) const override;
    QString RefuseReason(int col, const QString &text) const override;
    bool TickToggles(int col) const override;
    QString HeaderLabel(int col) const override;
    QList<THeaderGroup> HeaderGroups() const override;
    QString HeaderToolTip(int col) const override;
    bool HeaderDark(int col) const override { return ColumnShown(col); }

    // What the divisor column shows for a divisor text from the device, a file or the caller.
    static QString DivisorCellText(const QString &divisor);

    // Which input and output bit each column shows; -1 for none.
    static int InputBitOfColumn(int col);
    static int OutputBitOfColumn(int col);

signals:
    // A double click on the source-address column asks for the device picker.
    void SourcePickRequested(int row);

protected:
    bool KeyOnCell(QKeyEvent *event, int row, int col) override;
    void CellToggled(int row, int col) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void MergeTicks(int row, int inputMask, int outputMask);
    quint8 FChannels = 0;
};

// The Modbus table (at most 30 rows), with its register-type and data-type lists inside the grid.
class TModbusGrid : public TBaseGrid {
    Q_OBJECT
public:
    explicit TModbusGrid(QWidget *parent = nullptr);

    int Add(const TModbusRow &row);
    bool Get(int index, TModbusRow &row) const;
    void ClearStatus();

    TCellKind ColumnKind(int col) const override;
    TEditRule EditRule(int col) const override;
    bool TickToggles(int col) const override { return col == 5; }
    QString HeaderLabel(int col) const override;
    QString HeaderToolTip(int col) const override;
    QList<THeaderGroup> HeaderGroups() const override;
    void PaintCell(QPainter *p, const QStyleOptionViewItem &opt, int row, int col) const override;

    QComboBox *cbRegisterType = nullptr; // owned by the grid
    QComboBox *cbDataType = nullptr;

protected:
    bool KeyOnCell(QKeyEvent *event, int row, int col) override;
    void CellSelected(int row, int col) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowList(QComboBox *list, const QString &letters, int row, int col);
    void HideList(QComboBox *list);
    void HideLists();
    void ListChosen(QComboBox *list, const QString &letters, int index);
};

// The AIS MOB list (at most 8 rows).
class TMobGrid : public TBaseGrid {
    Q_OBJECT
public:
    explicit TMobGrid(QWidget *parent = nullptr);

    int Add(const QString &mmsi, const QString &mark);
    bool Get(int index, TMobRow &row) const; // the AL mark stays out

    TCellKind ColumnKind(int col) const override;
    TEditRule EditRule(int col) const override;
    QString RefuseReason(int col, const QString &text) const override;
    QString HeaderLabel(int col) const override;
    QString HeaderToolTip(int col) const override;
};
