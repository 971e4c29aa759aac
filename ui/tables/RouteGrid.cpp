/*
 * Keeps the routing table as cell text and converts between those cells and the input and output
 * masks of the device's record. Two bit-to-column tables drive both directions: Add and MergeTicks
 * spread masks into ticks, Get gathers ticks back into masks. Bits without a column travel in a
 * data role on the row-number cell. FChannels decides which columns are shown and can be toggled,
 * but not what Get returns: ticks in a switched-off column still count. A source address goes with
 * the N column: Add writes it only when input bit 7 is set, and unticking N clears it.
 */
#include "ui/tables/BaseGrid.h"

#include "core/TableSentences.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

enum { colN = 7, colSA = 8, colSentence = 9, colDiv = 10 };
const QString One = QStringLiteral("1"), Zero = QStringLiteral("0");

// Column of each input bit 0..7 and of each output bit 0..7; 0 for a bit without a column.
constexpr int InputColumn[8] = {1, 2, 3, 4, 5, 6, 0, 7};
// Bits 4 and 5 are crossed: bit 4 shows in column 15, bit 5 in column 14. The zeros here and above
// must agree with the unshown masks below: input bit 6 is 0x40, output bits 3, 6 and 7 make 0xC8.
constexpr int OutputColumn[8] = {11, 12, 13, 0, 15, 14, 0, 0};
// The mask bits that no column shows; a row keeps them as the device or a file gave them.
constexpr quint8 InputBitsUnshown = 0x40, OutputBitsUnshown = 0xC8;
// For example, input 0x40 and output 0x08 are kept as 0x4008.
constexpr int UnshownBitsRole = Qt::UserRole; // on the row-number cell: input << 8 | output

} // namespace

TRouteGrid::TRouteGrid(QWidget *parent) : TBaseGrid(parent)
{
    // The sentence and divisor columns have room for the longest text the device carries.
    const QFontMetrics fm(GridTextFont());
    const int sentenceWidth = qMax(55, fm.horizontalAdvance(QString(RouteSentenceChars, u'W')) + 6);
    const int divisorWidth = qMax(21, fm.horizontalAdvance(QString::number(RouteDivisorMax)) + 6);
    SetupColumns({17, 16, 16, 16, 16, 16, 16, 16, 31, sentenceWidth, divisorWidth, 16, 16, 16, 16, 16}, 32);
}

int TRouteGrid::InputBitOfColumn(int col)
{
    // The test for column 0 is needed because 0 also marks a bit without a column: without it the
    // row-number column would be reported as input bit 6.
    for (int b = 0; b < 8; ++b)
        if (InputColumn[b] == col && col != 0)
            return b;
    return -1;
}

int TRouteGrid::OutputBitOfColumn(int col)
{
    for (int b = 0; b < 8; ++b)
        if (OutputColumn[b] == col && col != 0)
            return b;
    return -1;
}

void TRouteGrid::SetChannels(quint8 flags)
{
    if (flags == FChannels)
        return;
    FChannels = flags;
    // Cell drawing, the header's shading and the label of column 1 all depend on the flags, so
    // both the cells and the header are repainted. The cell texts are not touched.
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TRouteGrid::SetChannel(quint8 flag, bool on)
{
    SetChannels(on ? quint8(FChannels | flag) : quint8(FChannels & ~flag));
}

TBaseGrid::TCellKind TRouteGrid::ColumnKind(int col) const
{
    if (col == 0)
        return ckRowNumber;
    if (col == colSA || col == colSentence || col == colDiv)
        return ckText;
    return ckTick;
}

bool TRouteGrid::ColumnShown(int col) const
{
    switch (col) {
    case colN:
    case colSA: return FChannels & chN2K;
    case 12: return FChannels & chOutput2;
    case 13: return FChannels & chSeaTalk;
    case 15: return FChannels & chWiFi;
    default: return true;
    }
}

TBaseGrid::TEditRule TRouteGrid::EditRule(int col) const
{
    // The sentence in upper case, as long as the device carries it; the divisor in digits, as
    // many as can be typed (a longer one from the device opens whole and stays as it was).
    if (col == colSentence)
        return {QString(), RouteSentenceChars, true, false};
    if (col == colDiv)
        return {QString(), RouteDivisorDigits, false, true};
    // The source address lands here too: it is not typed in, but asked for by a double click and
    // cleared with Delete.
    return {};
}

QString TRouteGrid::RefuseReason(int col, const QString &text) const
{
    // An empty sentence passes, so a row can stay unfilled; only a started one that is too short
    // is refused.
    if (col == colSentence && !text.isEmpty() && text.size() < RouteSentenceMinChars)
        return QStringLiteral("A sentence needs %1 to %2 characters").arg(RouteSentenceMinChars).arg(RouteSentenceChars);
    if (col == colDiv && text.size() > RouteDivisorDigits)
        return QStringLiteral("A divisor typed in has at most %1 digits").arg(RouteDivisorDigits);
    return {};
}

// A column that is switched off shows nothing, so nothing in it may change either.
bool TRouteGrid::TickToggles(int col) const
{
    return ColumnShown(col) && ((col >= 1 && col <= 7) || (col >= 11 && col <= 15));
}

QString TRouteGrid::HeaderLabel(int col) const
{
    static const char *labels[16] = {"",  "1", "2",  "3",  "4", "C", "H",  "N",
                                     "SA", "Sentence", "Div", "1", "2", "ST", "PC", "W"};
    if (col == 1 && (FChannels & chSeaTalk))
        return QStringLiteral("ST");
    return col >= 0 && col < 16 ? QLatin1String(labels[col]) : QString();
}

QString TRouteGrid::HeaderToolTip(int col) const
{
    static const char *tips[16] = {
        "Row number; click it to select the row for Delete",
        "Input 1: take the sentence from input 1",
        "Input 2: take the sentence from input 2",
        "Input 3: take the sentence from input 3",
        "Input 4: take the sentence from input 4",
        "Conversions: take the sentence from the multiplexer's own conversions",
        "Host: take the sentence from the host port (the computer)",
        "NMEA 2000: take the sentence made from NMEA 2000 data",
        "Source address: take it only from this NMEA 2000 device (empty: from any)",
        "Sentence: the talker and sentence to match, e.g. GPRMC",
        "Divisor: pass only every n-th of these sentences (empty: every one)",
        "Output 1: send the sentence to output 1",
        "Output 2: send the sentence to output 2",
        "SeaTalk: send the sentence to the SeaTalk bus on input 1",
        "PC: send the sentence to the host port (the computer)",
        "WiFi: send the sentence to the WiFi connection",
    };
    if (col == 1 && (FChannels & chSeaTalk))
        return QStringLiteral("SeaTalk: take the data from the SeaTalk bus on input 1");
    return col >= 0 && col < 16 ? QLatin1String(tips[col]) : QString();
}

QList<TBaseGrid::THeaderGroup> TRouteGrid::HeaderGroups() const
{
    return {{1, 8, QStringLiteral("Inputs")}, {11, 15, QStringLiteral("Outputs")}};
}

int TRouteGrid::Add(const QString &sentence, const QString &divisor, int inputMask, int outputMask,
                    int sourceAddress, bool append)
{
    if (Count() >= TDeviceTables::RouteCapacity)
        return -1;
    const bool n2k = inputMask & 0x80;
    // Address 255 stands for any device and shows as an empty cell. Without input bit 7 the
    // address is dropped: 35 with mask 0x81 gives "35", with mask 0x01 nothing.
    const QString saText = (!n2k || sourceAddress == 255) ? QString() : QString::number(sourceAddress);
    // Cut before the comparison below, so that it is matched in the same form in which the cells
    // hold it.
    const QString name = sentence.left(RouteSentenceChars);

    if (Count() > 0 && !append) {
        // With bit 7 set, a row of the same sentence and address already covers the request and
        // stays unchanged. Without it, the ticks merge into the first row of that sentence that
        // has no address; rows tied to an address are passed over. A merge leaves the row's
        // divisor alone. When no row fits, a new one is appended.
        for (int r = 0; r < Count(); ++r) {
            if (Cell(r, colSentence) != name)
                continue;
            if (n2k && Cell(r, colSA) == saText)
                return 0;
            if (!n2k && Cell(r, colSA).isEmpty()) {
                MergeTicks(r, inputMask, outputMask);
                return 0;
            }
        }
    }

    QStringList cells(16);
    // Input mask 0x81 ticks columns 1 and 7, output mask 0x11 ticks columns 11 and 15.
    for (int b = 0; b < 8; ++b) {
        if (InputColumn[b])
            cells[InputColumn[b]] = (inputMask >> b) & 1 ? One : Zero;
        if (OutputColumn[b])
            cells[OutputColumn[b]] = (outputMask >> b) & 1 ? One : Zero;
    }
    cells[colSA] = saText;
    cells[colSentence] = name;
    cells[colDiv] = DivisorCellText(divisor);
    const int row = AppendRow(cells, 1);
    // Has to follow AppendRow, since the row-number item it writes to belongs to the new row.
    item(row, 0)->setData(UnshownBitsRole, (inputMask & InputBitsUnshown) << 8 | (outputMask & OutputBitsUnshown));
    return 0;
}

int TRouteGrid::Add(const TRouteRow &row, bool append)
{
    return Add(row.Sentence, QString::number(row.Divisor), row.InputMask, row.OutputMask, row.SourceAddress,
               append);
}

// The divisor as it came, as long as that is what Get sends; else what Get sends. A "0" from the
// device or a file is no divisor and shows empty.
QString TRouteGrid::DivisorCellText(const QString &divisor)
{
    if (divisor.isEmpty() || divisor == Zero)
        return {};
    // toUInt alone would accept spaces around the number, so the characters are checked one by one
    // as well.
    bool digits = true;
    for (const QChar ch : divisor)
        digits = digits && ch >= u'0' && ch <= u'9';
    bool ok = false;
    const uint v = divisor.toUInt(&ok);
    if (digits && ok && v <= RouteDivisorMax)
        return divisor;
    // Shows the value that Get will derive from the same text, so the cell and the stored record
    // agree; 0 means no divisor and shows empty.
    const quint8 sent = RouteDivisorOf(divisor);
    return sent ? QString::number(sent) : QString();
}

// A merge only adds ticks; a tick already set stays set.
void TRouteGrid::MergeTicks(int row, int inputMask, int outputMask)
{
    // The unshown bits are combined with OR like the ticks: a row holding 0x4000 merged with
    // output bit 0x08 becomes 0x4008.
    QTableWidgetItem *number = item(row, 0);
    number->setData(UnshownBitsRole, number->data(UnshownBitsRole).toInt()
                                         | (inputMask & InputBitsUnshown) << 8 | (outputMask & OutputBitsUnshown));
    for (int b = 0; b < 8; ++b) {
        if (InputColumn[b] && ((inputMask >> b) & 1))
            SetCell(row, InputColumn[b], One);
        if (OutputColumn[b] && ((outputMask >> b) & 1))
            SetCell(row, OutputColumn[b], One);
    }
}

bool TRouteGrid::Get(int index, TRouteRow &row) const
{
    if (index < 0 || index >= Count())
        return false;
    // Cleared first, because the masks below are built up with OR and would keep old bits of the
    // caller's row.
    row = {};
    row.Sentence = Cell(index, colSentence);
    for (int b = 0; b < 8; ++b) {
        if (InputColumn[b] && Cell(index, InputColumn[b]) == One)
            row.InputMask |= quint8(1u << b);
        if (OutputColumn[b] && Cell(index, OutputColumn[b]) == One)
            row.OutputMask |= quint8(1u << b);
    }
    // A row without a row-number item counts as having no unshown bits. The masks applied next
    // keep this value from setting a bit that has a column.
    const int unshown = item(index, 0) ? item(index, 0)->data(UnshownBitsRole).toInt() : 0;
    row.InputMask |= quint8((unshown >> 8) & InputBitsUnshown);
    row.OutputMask |= quint8(unshown & OutputBitsUnshown);
    row.Divisor = RouteDivisorOf(Cell(index, colDiv));
    bool ok = false;
    const QString sa = Cell(index, colSA);
    const uint a = sa.toUInt(&ok);
    // Empty, not a number or above 255 all become 255, any device: "35" gives 35, "300" gives 255.
    // This is the reverse of the empty cell Add writes for 255.
    row.SourceAddress = sa.isEmpty() || !ok || a > 255 ? 255 : quint8(a);
    return true;
}

bool TRouteGrid::KeyOnCell(QKeyEvent *event, int row, int col)
{
    if (col != colSA || !ColumnShown(colSA))
        return false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on the address column ticks the N input beside it, so the edit is reported for
        // that column and not for the address.
        SetCell(row, colN, One);
        emit CellEdited(row, colN);
        return true;
    }
    if (event->key() == Qt::Key_Delete) {
        // Delete empties the address, which means any device, and leaves the N tick set. Returning
        // true reports the key as handled here, apart from the grid's own use of Delete.
        SetCell(row, colSA, {});
        emit CellEdited(row, colSA);
        return true;
    }
    return false;
}

void TRouteGrid::CellToggled(int row, int col)
{
    // Keeps the rule Add follows: a row that does not take the N input carries no source address.
    if (col == colN && Cell(row, colN) == Zero)
        SetCell(row, colSA, {});
}

void TRouteGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left double click on the address column ends here even when the column is switched off; it
    // then does nothing and does not reach the base class.
    if (event->button() == Qt::LeftButton && index.isValid() && index.column() == colSA) {
        if (ColumnShown(colSA))
            emit SourcePickRequested(index.row());
        return;
    }
    TBaseGrid::mouseDoubleClickEvent(event);
}
