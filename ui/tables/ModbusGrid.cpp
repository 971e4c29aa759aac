/*
 * Shows the Modbus table as cell text, copies rows to and from TModbusRow, and runs the two
 * drop-down lists that edit the letter columns. CellSelected lays the matching list over a letter
 * cell or hides both. A choice goes through ListChosen, which writes one letter into the current
 * cell and emits CellEdited. While a list has the focus, eventFilter sees its keys first and hands
 * movement keys back to the grid, then calls CellSelected for the cell that is current afterwards.
 * ShowList hides the other list first, so the two are not open side by side.
 */
#include "ui/tables/BaseGrid.h"

#include "core/TableSentences.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Column 0 is the row number, so these start at 1. TickToggles in the class repeats colR as a
// plain 5, and the widths, labels, tips and header groups follow the same order: a column that
// moves has to move in all of them.
enum { colSlave = 1, colReg, colRegType, colDataType, colR, colP, colXdrType, colXdrId, colUnits, colStatus };
// The position in these strings ties a letter to its list entry: index 2 of the data types is L.
// The items added in the constructor must keep this order.
const QString RegisterLetters = QStringLiteral("HI");
const QString DataLetters = QStringLiteral("IULF");

QString cut(const QString &s) { return s.left(TableFieldChars); }

QColor statusColour(TStatusColour c)
{
    switch (c) {
    case TStatusColour::Green: return QColor(0, 192, 0);
    case TStatusColour::Yellow: return QColor(Qt::yellow);
    case TStatusColour::Orange: return QColor(255, 128, 0);
    case TStatusColour::LightGrey: return QColor(240, 240, 240);
    case TStatusColour::Red: return QColor(Qt::red);
    // Silver leaves the switch for the return below, which also serves a value outside the listed
    // ones.
    case TStatusColour::Silver: break;
    }
    return QColor(192, 192, 192);
}

} // namespace

TModbusGrid::TModbusGrid(QWidget *parent) : TBaseGrid(parent)
{
    DeleteKeyDeletes = false;
    SetupColumns({17, 30, 48, 16, 16, 16, 16, 16, 130, 16, 36}, 32);

    auto list = [this](const char *name, int width, const QStringList &items) {
        // With the viewport as parent, the list shares the coordinates of visualRect, which
        // ShowList uses to place it, and Qt deletes it along with the grid.
        auto *cb = new QComboBox(viewport());
        cb->setObjectName(QLatin1String(name));
        cb->setFont(GridLabelFont());
        cb->addItems(items);
        cb->setFixedWidth(width);
        cb->hide();
        cb->installEventFilter(this);
        return cb;
    };
    cbDataType = list("cbDataType", 200,
                      {QStringLiteral("I - Signed integer (16-bit/ 1 register)"),
                       QStringLiteral("U - Unsigned integer (16-bit/1 register)"),
                       QStringLiteral("L - Signed Long (32-bit/2 registers)"),
                       QStringLiteral("F - Floating point (32-bit/2 registers)")});
    cbRegisterType = list("cbRegisterType", 120,
                          {QStringLiteral("H - Holding register"), QStringLiteral("I - Input register")});
    // activated fires only for a choice by the user, so the setCurrentIndex in ShowList does not
    // write a letter back into the table.
    connect(cbRegisterType, &QComboBox::activated, this,
            [this](int i) { ListChosen(cbRegisterType, RegisterLetters, i); });
    connect(cbDataType, &QComboBox::activated, this, [this](int i) { ListChosen(cbDataType, DataLetters, i); });
}

TBaseGrid::TCellKind TModbusGrid::ColumnKind(int col) const
{
    switch (col) {
    case 0: return ckRowNumber;
    case colRegType:
    case colDataType: return ckLetter;
    case colR: return ckTick;
    case colStatus: return ckStatus;
    default: return ckText;
    }
}

// The mask characters 0, a and n permit a character without requiring it, so a field may stay
// shorter or empty: a slave address is up to three digits. The > turns the transducer type into
// upper case, while the unit letter keeps the case it is typed in. The remaining columns get an
// empty rule and are not typed in.
TBaseGrid::TEditRule TModbusGrid::EditRule(int col) const
{
    switch (col) {
    case colSlave: return {QStringLiteral("000")};
    case colReg: return {QStringLiteral("00000")};
    case colP: return {QStringLiteral("0")};
    case colXdrType: return {QStringLiteral(">a")};
    case colXdrId: return {QStringLiteral("nnnnnnnnnnnnnnn")};
    case colUnits: return {QStringLiteral("a")};
    default: return {};
    }
}

QString TModbusGrid::HeaderLabel(int col) const
{
    static const char *labels[11] = {"", "Slv", "Reg", "T", "D", "R", "P", "T", "Transducer ID", "U", "Status"};
    return col >= 0 && col < 11 ? QLatin1String(labels[col]) : QString();
}

QString TModbusGrid::HeaderToolTip(int col) const
{
    static const char *tips[11] = {
        "Row number; click it to select the row for Delete",
        "Slave: the Modbus slave address",
        "Register: the register address to read",
        "Type: H holding register, I input register",
        "Data type: I signed 16-bit, U unsigned 16-bit, L signed 32-bit, F 32-bit floating point",
        "R flag of the row, ticked when set",
        "P: the row's P digit",
        "Transducer type: the XDR sentence's type letter",
        "Transducer ID: the name in the XDR sentence",
        "Units: the XDR sentence's unit letter",
        "Status: the code the device reports for polling this row",
    };
    return col >= 0 && col < 11 ? QLatin1String(tips[col]) : QString();
}

QList<TBaseGrid::THeaderGroup> TModbusGrid::HeaderGroups() const
{
    return {{1, 6, QStringLiteral("Modbus Slave")}, {7, 10, QStringLiteral("XDR Sentence")}};
}

void TModbusGrid::PaintCell(QPainter *p, const QStyleOptionViewItem &opt, int row, int col) const
{
    // The status cell holds the code itself and is turned into text and colour at each paint, so
    // Get still returns the code. As the base painter is skipped for this column, its right and
    // bottom grid lines are drawn here too.
    if (col != colStatus) {
        TBaseGrid::PaintCell(p, opt, row, col);
        return;
    }
    const QRect r = opt.rect;
    const TModbusStatus s = DescribeModbusStatus(Cell(row, col));
    p->fillRect(r, statusColour(s.Colour));
    p->setFont(GridLabelFont());
    p->setPen(palette().color(QPalette::WindowText));
    p->drawText(r.adjusted(2, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft, s.Text);
    p->setPen(QColor(192, 192, 192));
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
}

int TModbusGrid::Add(const TModbusRow &row)
{
    // A full table is left as it is and gives -1; success gives 0, not the index of the new row.
    if (Count() >= TDeviceTables::ModbusCapacity)
        return -1;
    QStringList cells(11);
    cells[colSlave] = cut(row.SlaveAddress);
    cells[colReg] = cut(row.RegisterAddress);
    cells[colRegType] = cut(row.RegisterType);
    cells[colDataType] = cut(row.DataType);
    cells[colR] = row.RFlag ? QStringLiteral("1") : QStringLiteral("0");
    cells[colP] = cut(row.PDigit);
    cells[colXdrType] = cut(row.XdrType);
    cells[colUnits] = cut(row.XdrUnits);
    cells[colXdrId] = cut(row.XdrId);
    cells[colStatus] = cut(row.Status);
    // The cursor goes to the R tick, a column without a list, for which CellSelected hides both
    // lists.
    AppendRow(cells, colR);
    return 0;
}

bool TModbusGrid::Get(int index, TModbusRow &row) const
{
    // An index out of range returns before any field of row is written.
    if (index < 0 || index >= Count())
        return false;
    row.SlaveAddress = Cell(index, colSlave);
    row.RegisterAddress = Cell(index, colReg);
    row.RegisterType = Cell(index, colRegType);
    row.DataType = Cell(index, colDataType);
    row.RFlag = Cell(index, colR) == QLatin1String("1");
    row.PDigit = Cell(index, colP);
    row.XdrType = Cell(index, colXdrType);
    row.XdrUnits = Cell(index, colUnits);
    row.XdrId = Cell(index, colXdrId);
    row.Status = Cell(index, colStatus);
    return true;
}

void TModbusGrid::ClearStatus()
{
    for (int r = 0; r < Count(); ++r)
        SetCell(r, colStatus, {});
}

void TModbusGrid::CellSelected(int row, int col)
{
    if (col == colRegType)
        ShowList(cbRegisterType, RegisterLetters, row, col);
    else if (col == colDataType)
        ShowList(cbDataType, DataLetters, row, col);
    else
        HideLists();
}

void TModbusGrid::ShowList(QComboBox *list, const QString &letters, int row, int col)
{
    HideList(list == cbRegisterType ? cbDataType : cbRegisterType);
    const QRect r = visualRect(model()->index(row, col));
    list->move(r.left() - 1, r.top() - 1);
    const QString text = Cell(row, col);
    // indexOf finds an empty text at 0, which would present the first entry as the value of an
    // empty cell; the length test gives -1, no entry, instead. "U" in "IULF" gives 1, and a single
    // unknown letter gives -1 as well.
    list->setCurrentIndex(text.size() == 1 ? int(letters.indexOf(text)) : -1);
    list->show();
    list->raise();
    list->setFocus();
}

// A focused list that hides would pass the focus on as Tab does, and the grid would take that
// as a step to the next cell: the grid takes the focus back first.
void TModbusGrid::HideList(QComboBox *list)
{
    if (list->hasFocus())
        setFocus();
    list->hide();
}

void TModbusGrid::HideLists()
{
    HideList(cbRegisterType);
    HideList(cbDataType);
}

void TModbusGrid::ListChosen(QComboBox *list, const QString &letters, int index)
{
    // The target cell is noted before the list hides, because hiding can move the focus to the
    // grid.
    const int row = currentRow(), col = currentColumn();
    HideList(list);
    if (row < 0 || index < 0 || index >= letters.size())
        return;
    const QString letter = letters.mid(index, 1);
    // Choosing the letter the cell already holds is no edit: nothing is written and CellEdited is
    // not emitted.
    if (Cell(row, col) != letter) {
        SetCell(row, col, letter);
        emit CellEdited(row, col);
    }
    setFocus();
}

bool TModbusGrid::KeyOnCell(QKeyEvent *event, int, int)
{
    if (event->key() == Qt::Key_Escape) {
        HideLists();
        return true;
    }
    return false;
}

namespace {

bool movesInGrid(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

} // namespace

// A closed list would take arrows, letters and the wheel as a choice the user never saw. Here
// they move in the grid or do nothing; a value is chosen only in the opened list (a click on
// the list, F4, Alt+Down or Alt+Up open it).
bool TModbusGrid::eventFilter(QObject *watched, QEvent *event)
{
    auto *list = qobject_cast<QComboBox *>(watched);
    if (list && (list == cbRegisterType || list == cbDataType)) {
        // A list that loses the focus hides itself, unless its own pop-up took the focus.
        if (event->type() == QEvent::FocusOut && !list->view()->isVisible())
            list->hide();
        if (event->type() == QEvent::Wheel)
            return true;
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool alt = key->modifiers() & Qt::AltModifier;
            if (key->key() == Qt::Key_Escape) {
                HideLists();
                setFocus();
                return true;
            }
            // Tested before the movement keys: Alt+Down is still Key_Down and would otherwise move
            // the cursor instead of opening the list.
            if (key->key() == Qt::Key_F4 || (alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up))) {
                list->showPopup();
                return true;
            }
            if (movesInGrid(key->key())) {
                HideLists();
                setFocus();
                // The grid gets an event of its own with the same key, modifiers and text, passed
                // straight to its handler. The original is consumed by the true below, so the
                // closed list does not change its value as well.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                keyPressEvent(&copy);
                // At the grid's edge the cursor stays: its list comes back.
                if (currentRow() >= 0)
                    CellSelected(currentRow(), currentColumn());
                return true;
            }
            // Tab leaves the list as it leaves any control, Space opens it; nothing is typed into it.
            if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Space)
                return true;
        }
    }
    // A FocusOut that hid the list still comes through here, so the combo box can finish its own
    // focus handling.
    return TBaseGrid::eventFilter(watched, event);
}
