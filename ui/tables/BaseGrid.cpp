/*
 * Shows and edits a table whose cells are all kept as text, with ticks held as "0" and "1". A
 * column's ColumnKind decides how PaintCell draws it and whether ToggleCell acts on it, and its
 * EditRule decides whether TGridDelegate opens an editor and what that accepts. An accepted edit
 * and a toggle both end in CellEdited, which sets the modified flag; text set by SetCell or
 * AppendRow alone does not. Column 0 holds the row number, painted from the row's position, and
 * its item carries the list of what was cut when the row was read. TGridHeader asks the grid for
 * its labels, groups and tooltips.
 */
#include "ui/tables/BaseGrid.h"

#include "core/TableSentences.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolTip>
#include <QValidator>

#include <functional>

namespace {

// The tick images, drawn here at every scale the screen may ask for so that they stay crisp:
// "BASEGRID_CHECKED" a dark tick on white, "BASEGRID_UNCHECKED" plain white, both in a grey box.
QPixmap tickPixmap(bool checked, qreal dpr)
{
    const int side = 15;
    // Sized in device pixels: at a ratio of 1.25 the 15 units become 18.75, rounded to 19. With
    // the ratio set before the painter starts, the drawing below keeps to the 15-unit coordinates.
    QPixmap pm(qRound(side * dpr), qRound(side * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Starting at a half pixel, the one-pixel pen covers whole pixels at scale 1 and the box stays
    // sharp.
    const QRectF box(1.5, 1.5, side - 3, side - 3);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(Qt::white);
    p.drawRect(box);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(4.0, 7.5);
        tick.lineTo(6.5, 10.0);
        tick.lineTo(11.0, 4.5);
        p.setPen(QPen(QColor(32, 32, 32), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    return pm;
}

// QIcon picks the pixmap that fits the screen's ratio.
QIcon tickIcon(bool checked)
{
    QIcon icon;
    for (const qreal dpr : {1.0, 1.25, 1.5, 2.0, 3.0})
        icon.addPixmap(tickPixmap(checked, dpr));
    return icon;
}

// Takes only what can be sent in a field, and says at once why a character is not taken;
// with upper set, letters become capitals as they are typed.
class TFieldValidator : public QValidator {
public:
    TFieldValidator(bool upper, bool digitsOnly, std::function<void(QChar)> refused, QObject *parent)
        : QValidator(parent), FUpper(upper), FDigitsOnly(digitsOnly), FRefused(std::move(refused))
    {
    }
    // Returning Invalid makes the line edit drop the change and keep its former text. Only the
    // first character refused is reported; an empty text is accepted.
    State validate(QString &input, int &) const override
    {
        for (const QChar ch : std::as_const(input)) {
            // Compared with '0' to '9' because QChar::isDigit would also take the digits of other
            // scripts.
            if (!TravelsInField(ch) || (FDigitsOnly && (ch < u'0' || ch > u'9'))) {
                FRefused(ch);
                return Invalid;
            }
        }
        // The line edit takes over what the validator leaves in input, so this replaces the typed
        // letters.
        if (FUpper)
            input = input.toUpper();
        return Acceptable;
    }

private:
    bool FUpper, FDigitsOnly;
    std::function<void(QChar)> FRefused;
};

} // namespace

// Sized in pixels rather than points, so that the text keeps fitting the fixed 18-pixel rows.
QFont GridTextFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(12);
    return f;
}

QFont GridLabelFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(11);
    return f;
}

TBaseGrid::TBaseGrid(QWidget *parent)
    : QTableWidget(parent), bmCheck(tickIcon(true)), bmUnCheck(tickIcon(false))
{
    // The header is replaced first, because the horizontalHeader() settings below must reach the
    // new one.
    setHorizontalHeader(new TGridHeader(this));
    setItemDelegate(new TGridDelegate(this));
    verticalHeader()->hide();
    // PaintCell draws the lines between cells itself.
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumSectionSize(16);
    horizontalHeader()->setMinimumSectionSize(16);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Gives the area beyond the last row the same colour as the row numbers.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    setPalette(pal);
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { currentChangedTo(row, col); });
    connect(this, &TBaseGrid::CellEdited, this, [this] { SetModified(true); });
    // Covers Delete and Clear alike, and is sent whether or not a removed row was marked.
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { emit CutRowsChanged(); });
}

namespace {
constexpr int CutRole = Qt::UserRole + 8; // on the row-number cell: what the read cut
}

// Needs an item in column 0, which AppendRow creates. An empty list is ignored rather than
// removing an earlier mark; ClearRowCuts does that.
void TBaseGrid::MarkRowCut(int row, const QStringList &cuts)
{
    if (row < 0 || row >= rowCount() || cuts.isEmpty())
        return;
    item(row, 0)->setData(CutRole, cuts);
    const QString tip = QStringLiteral("Cut when read from the multiplexer:\n") + cuts.join(QLatin1Char('\n'));
    for (int c = 0; c < columnCount(); ++c)
        if (QTableWidgetItem *it = item(row, c))
            it->setToolTip(tip);
    emit CutRowsChanged();
}

// A row without an item in column 0, or without a mark, gives an empty list, which CutRows and
// PaintCell take as not cut.
QStringList TBaseGrid::RowCuts(int row) const
{
    const QTableWidgetItem *it = item(row, 0);
    return it ? it->data(CutRole).toStringList() : QStringList();
}

QList<int> TBaseGrid::CutRows() const
{
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r)
        if (!RowCuts(r).isEmpty())
            rows << r;
    return rows;
}

// Removes the marks and the tooltips of marked rows only, and signals once for all of them.
void TBaseGrid::ClearRowCuts()
{
    const QList<int> rows = CutRows();
    for (int r : rows) {
        item(r, 0)->setData(CutRole, QVariant());
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem *it = item(r, c))
                it->setToolTip(QString());
    }
    if (!rows.isEmpty())
        emit CutRowsChanged();
}

// Signals only a change of state, so a series of edits gives one ModifiedChanged.
void TBaseGrid::SetModified(bool modified)
{
    if (modified == FModified)
        return;
    FModified = modified;
    emit ModifiedChanged(modified);
}

// Minimum and maximum width are made equal, which fixes the grid's width. Columns of 30, 60 and 90
// with a 16-pixel scroll bar and a 1-pixel frame give 180 + 16 + 2 + 2 = 200.
void TBaseGrid::SetupColumns(const QList<int> &widths, int headerHeight)
{
    setColumnCount(int(widths.size()));
    for (int c = 0; c < widths.size(); ++c)
        setColumnWidth(c, widths[c]);
    horizontalHeader()->setFixedHeight(headerHeight);
    int total = 0;
    for (int w : widths)
        total += w;
    // Room for the columns, the scroll bar and the frame, as the fixed-size grids of the tabs.
    setMinimumWidth(total + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * frameWidth() + 2);
    setMaximumWidth(minimumWidth());
}

QString TBaseGrid::Cell(int row, int col) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

// Creates the item if the cell has none, and sets its flags anew from the column's edit rule each
// time. It sends no CellEdited, so filling the grid from code does not count as a change by the
// user.
void TBaseGrid::SetCell(int row, int col, const QString &text)
{
    QTableWidgetItem *it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, col, it);
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (Editable(col))
        flags |= Qt::ItemIsEditable;
    it->setFlags(flags);
    it->setText(text);
}

// The list is indexed by column, and its entry 0 is passed over because that column shows the row
// number. With four columns, a list of three entries leaves the last cell empty.
int TBaseGrid::AppendRow(const QStringList &cells, int cursorCol)
{
    const int row = rowCount();
    insertRow(row);
    SetCell(row, 0, {});
    for (int c = 1; c < columnCount(); ++c)
        SetCell(row, c, c < cells.size() ? cells[c] : QString());
    setCurrentCell(row, cursorCol);
    return row;
}

// Removing the row moves the cursor, and currentChangedTo then sets the button by column. The last
// step overrides that, so the button stays usable as long as there are rows.
void TBaseGrid::Delete()
{
    const int row = currentRow();
    if (row >= 0 && row < rowCount()) {
        removeRow(row);
        SetModified(true);
    }
    if (DeleteButton)
        DeleteButton->setEnabled(rowCount() > 0);
}

// Removes the rows but keeps the columns, and leaves the modified flag as it is.
void TBaseGrid::Clear() { setRowCount(0); }

TBaseGrid::TCellKind TBaseGrid::ColumnKind(int col) const { return col == 0 ? ckRowNumber : ckText; }

// A rule with neither a mask nor a positive length makes the column read-only. SetCell's item
// flags and the delegate's createEditor both rely on this answer.
bool TBaseGrid::Editable(int col) const
{
    const TEditRule rule = EditRule(col);
    return !rule.Mask.isEmpty() || rule.MaxLength > 0;
}

// The row is -1 when no cell is current, as after the last row is gone. The button is enabled only
// with the cursor on a row number, the column where the Delete key acts as well.
void TBaseGrid::currentChangedTo(int row, int col)
{
    if (row < 0)
        return;
    if (DeleteButton)
        DeleteButton->setEnabled(col == 0);
    CellSelected(row, col);
}

// Takes no key. Returning true would end keyPressEvent before its own handling of Space and
// Delete.
bool TBaseGrid::KeyOnCell(QKeyEvent *, int, int) { return false; }

// Tries KeyOnCell first, then the toggle, then row deletion. What none of them takes goes to the
// table, where typing a character can open the editor; while one is open, all keys go straight
// there.
void TBaseGrid::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow(), col = currentColumn();
    if (row >= 0 && state() != QAbstractItemView::EditingState) {
        if (KeyOnCell(event, row, col))
            return;
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && ToggleCell(row, col))
            return;
        if (event->key() == Qt::Key_Delete && col == 0 && DeleteKeyDeletes) {
            Delete();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

bool TBaseGrid::ToggleAt(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return false;
    return ToggleCell(index.row(), index.column());
}

// The text is changed and CellToggled has run before CellEdited is sent, so its listeners see the
// finished state.
bool TBaseGrid::ToggleCell(int row, int col)
{
    if (row < 0 || ColumnKind(col) != ckTick || !TickToggles(col))
        return false;
    SetCell(row, col, Cell(row, col) == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0"));
    CellToggled(row, col);
    emit CellEdited(row, col);
    return true;
}

void TBaseGrid::mousePressEvent(QMouseEvent *event)
{
    // The table handles the press first, so the clicked cell is already current when its tick
    // changes.
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        ToggleAt(event->position().toPoint());
}

// A quick second click on a tick is a second toggle, not a double click.
void TBaseGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a quick pair as a double click only, so without this toggle
    // it would be lost.
    if (event->button() == Qt::LeftButton && ToggleAt(event->position().toPoint()))
        return;
    QTableWidget::mouseDoubleClickEvent(event);
}

// Draws one cell completely, background included. The row number returns early because it has its
// own frame; the other kinds go on to the lines at the right and bottom edges.
void TBaseGrid::PaintCell(QPainter *p, const QStyleOptionViewItem &opt, int row, int col) const
{
    const QRect r = opt.rect;
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette &pal = palette();
    switch (ColumnKind(col)) {
    case ckRowNumber: {
        // Orange as the Modbus status of a row the device has trouble with.
        const QColor face = RowCuts(row).isEmpty() ? pal.color(QPalette::Button) : QColor(255, 128, 0);
        // The highlight covers the orange while the cell is selected.
        p->fillRect(r, selected ? pal.color(QPalette::Highlight) : face);
        p->setPen(QColor(128, 128, 128));
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setFont(GridLabelFont());
        p->setPen(selected ? pal.color(QPalette::HighlightedText) : QColor(96, 96, 96));
        p->drawText(r, Qt::AlignCenter, QString::number(row + 1));
        return;
    }
    case ckTick:
        p->fillRect(r, pal.color(QPalette::Button));
        if (ColumnShown(col)) {
            const QIcon &icon = Cell(row, col) == QLatin1String("1") ? bmCheck : bmUnCheck;
            // Seven pixels either side of the centre make up the 15 of the icon. In a row 18 high
            // the centre is 8, so the icon takes pixels 1 to 15.
            icon.paint(p, QRect(r.center() - QPoint(7, 7), QSize(15, 15)));
        }
        break;
    case ckText:
    case ckLetter:
    case ckStatus:
        if (!ColumnShown(col)) {
            p->fillRect(r, pal.color(QPalette::Button));
            break;
        }
        {
            // Letter and status columns are not highlighted, even under the cursor.
            const bool hl = selected && ColumnKind(col) == ckText;
            p->fillRect(r, hl ? pal.color(QPalette::Highlight) : QColor(Qt::white));
            p->setFont(ColumnKind(col) == ckText ? GridTextFont() : GridLabelFont());
            p->setPen(hl ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::WindowText));
            p->drawText(r.adjusted(2, 0, -1, 0), Qt::AlignVCenter | Qt::AlignLeft, Cell(row, col));
        }
        break;
    }
    p->setPen(QColor(192, 192, 192));
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
}

TGridHeader::TGridHeader(TBaseGrid *grid) : QHeaderView(Qt::Horizontal, grid), FGrid(grid) {}

void TGridHeader::paintSection(QPainter *p, const QRect &rect, int col) const
{
    const bool groups = !FGrid->HeaderGroups().isEmpty();
    p->save();
    p->fillRect(rect, palette().color(QPalette::Button));
    // With groups, the label takes the lower half and paintEvent fills the upper one: of a header
    // 36 high, the label gets 18 to 35.
    const QRect label = groups ? rect.adjusted(0, rect.height() / 2, 0, 0) : rect;
    p->setPen(QColor(128, 128, 128));
    p->drawRect(label.adjusted(0, 0, -1, -1));
    p->setFont(GridLabelFont());
    p->setPen(FGrid->HeaderDark(col) ? QColor(64, 64, 64) : QColor(192, 192, 192));
    p->drawText(label, Qt::AlignCenter, FGrid->HeaderLabel(col));
    p->restore();
}

void TGridHeader::paintEvent(QPaintEvent *event)
{
    // The sections are painted first, because the group boxes lie over them and can span several.
    QHeaderView::paintEvent(event);
    const QList<TBaseGrid::THeaderGroup> groups = FGrid->HeaderGroups();
    if (groups.isEmpty())
        return;
    QPainter p(viewport());
    p.setFont(GridLabelFont());
    const int half = height() / 2;
    for (const auto &g : groups) {
        const int x0 = sectionViewportPosition(g.First);
        const int x1 = sectionViewportPosition(g.Last) + sectionSize(g.Last);
        // The extra pixel puts the group's bottom line on the label's top line: with a height of
        // 36 both fall on y = 18, giving a single line.
        const QRect r(x0, 0, x1 - x0, half + 1);
        p.fillRect(r.adjusted(1, 1, -1, -1), palette().color(QPalette::Button));
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(QColor(64, 64, 64));
        p.drawText(r, Qt::AlignCenter, g.Text);
    }
}

bool TGridHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = FGrid->HeaderToolTip(logicalIndexAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // The event ends here, so the header does not look for a tooltip of its own.
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

TGridDelegate::TGridDelegate(TBaseGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

void TGridDelegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    // PaintCell changes pen and font and does not restore them, so the painter's state is saved
    // around it.
    p->save();
    QStyleOptionViewItem o(opt);
    // The current cell counts as selected: the grid highlights the cell under the cursor.
    if (FGrid->currentIndex() == index)
        o.state |= QStyle::State_Selected;
    FGrid->PaintCell(p, o, index.row(), index.column());
    p->restore();
}

// Returning null opens no editor. A mask already fixes both length and characters, so the length
// limit and the validator serve only columns without one.
QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                     const QModelIndex &index) const
{
    const TBaseGrid::TEditRule rule = FGrid->EditRule(index.column());
    if (!FGrid->Editable(index.column()))
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("GridEditor"));
    edit->setFont(GridTextFont());
    edit->setFrame(false);
    if (!rule.Mask.isEmpty()) {
        edit->setInputMask(rule.Mask);
        return edit;
    }
    // Room for what the cell already holds, so that opening it never cuts a longer text.
    edit->setMaxLength(qMax(rule.MaxLength, int(FGrid->Cell(index.row(), index.column()).size())));
    // The validator is a child of the editor and goes with it, so the captured pointer is valid
    // whenever it is used.
    edit->setValidator(new TFieldValidator(rule.Upper, rule.DigitsOnly, [edit, digits = rule.DigitsOnly](QChar ch) {
        const QString why = digits ? QStringLiteral("Only digits can be typed here")
                                   : QStringLiteral("'%1' cannot be sent to the multiplexer").arg(ch);
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), why, edit);
    }, edit));
    return edit;
}

// Unchanged text ends here without a signal, so opening and leaving a cell does not mark the grid
// as modified. A refused text leaves the cell as it was and sends the reason through InputRefused.
void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    if (model->data(index, Qt::EditRole).toString() == edit->text())
        return;
    const QString why = FGrid->RefuseReason(index.column(), edit->text());
    if (!why.isEmpty()) {
        emit FGrid->InputRefused(why);
        return;
    }
    // Written before CellEdited is sent, so that its listeners read the new text from the cell.
    model->setData(index, edit->text(), Qt::EditRole);
    emit FGrid->CellEdited(index.row(), index.column());
}
