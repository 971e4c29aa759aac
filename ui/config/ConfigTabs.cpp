// The configuration tabs of the main window: "NMEA Inputs/Outputs", "Options", "Conversions" and
// "NMEA 2000". Every control sits directly in its group box (EnableGroup treats only direct
// children), laid out by a grid on the box.
#include "ui/config/ConfigTabs.h"

#include "ui/MainForm.h"

#include "core/ConfigCodes.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the controls of the four configuration tabs and stores each one in its member field,
// where the editors and the window code find it. CreateConfigTabs runs one builder per tab. Each
// puts a layout on a page made beforehand, fills group boxes through the small helpers here, and
// leaves the object names by which controls can be looked up. No signal is connected here, so the
// editors must be connected after all four builders have run. The list methods at the end hand out
// controls in a fixed order that their callers index by.
QComboBox *list(const char *name, const QStringList &items, int width)
{
    auto *box = named<QComboBox>(name);
    // The position of an item is its code: the editors store currentIndex directly in the model,
    // so the order of a text table must not change on its own.
    box->addItems(items);
    box->setFixedWidth(width);
    box->setMaxVisibleItems(12);
    return box;
}

// Takes a copy of the label's own font and changes only the weight, so family and size stay those
// of the application.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Passing the group to the constructor installs the grid on it, so every widget added later
// becomes a direct child of the box. The group must not have a layout yet, because Qt does not
// replace an existing one.
QGridLayout *gridOf(QGroupBox *group)
{
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(5, 2, 5, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    return grid;
}

// Talker IDs: letters and digits, at most two, shown in capitals.
class TTalkerIdValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Never answers Intermediate: an empty field and a single character are Acceptable too, so
    // typing is not blocked halfway. Invalid makes the line edit refuse the change.
    State validate(QString &input, int &) const override
    {
        // The input is changed in place, and the line edit takes over the changed text; this is
        // how "gp" becomes "GP" while typing. It must come before the length check, since capitals
        // can be longer: "ß" turns into "SS".
        input = input.toUpper();
        if (input.size() > 2)
            return Invalid;
        // Plain ASCII ranges, because a general letter test would also let through characters such
        // as "Ä". An empty text skips the loop and is accepted.
        for (const QChar c : input)
            if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                  || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
                return Invalid;
        return Acceptable;
    }
};

} // namespace

// The form becomes the QObject parent and so deletes this object. Only references are kept, so
// model and services must outlive it; the control fields stay null until CreateConfigTabs has run.
TConfigTabs::TConfigTabs(TMainForm &form, TUiServices &ui, TDeviceModel &model)
    : QObject(&form), Form(form), Ui(ui), Model(model)
{
    setObjectName(QStringLiteral("ConfigTabs"));
}

// The four page pointers must be set before this call, and it may run only once, since a page
// takes just one layout. The boxes for NMEA 2000 options lie on two tabs, "Options" and "NMEA
// 2000", so both must exist before their editors are connected.
void TConfigTabs::CreateConfigTabs()
{
    CreateNmeaIOTab();
    CreateOptionsTab();
    CreateConversionsTab();
    CreateN2KTab();
}

// Left is the input grid, right a column with outputs above priorities. The input grid uses rows 0
// and 1 for headings, 2 to 5 for the inputs, 6 for the conversions and 7 for NMEA 2000.
void TConfigTabs::CreateNmeaIOTab()
{
    auto *tab = new QHBoxLayout(tabNmeaIO);
    tab->setContentsMargins(2, 2, 2, 4);
    tab->setSpacing(3);

    // Input settings: one row per input, then the conversions and the NMEA 2000 input, with the
    // route boxes of both outputs in the "To Output" column.
    gbNMEAIn = named<QGroupBox>("gbNMEAIn", QStringLiteral("Input Settings"));
    QGridLayout *in = gridOf(gbNMEAIn);
    // Spans columns 4 and 5, above the "1" and "2" that name the two outputs.
    in->addWidget(new QLabel(QStringLiteral("To Output")), 0, 4, 1, 2, Qt::AlignHCenter);
    in->addWidget(new QLabel(QStringLiteral("Baud")), 1, 1);
    in->addWidget(new QLabel(QStringLiteral("Mode")), 1, 2);
    in->addWidget(new QLabel(QStringLiteral("Talker")), 1, 3);
    in->addWidget(new QLabel(QStringLiteral("1")), 1, 4, Qt::AlignHCenter);
    in->addWidget(new QLabel(QStringLiteral("2")), 1, 5, Qt::AlignHCenter);

    // These arrays hold the addresses of the member fields, so the loops below can assign the
    // fields by index. Position i must mean the same source in every array.
    QComboBox **baud[4] = {&cbBaudIn1, &cbBaudIn2, &cbBaudIn3, &cbBaudIn4};
    QComboBox **mode[4] = {&cbModeIn1, &cbModeIn2, &cbModeIn3, &cbModeIn4};
    QLineEdit **talker[5] = {&edtTalkID1, &edtTalkID2, &edtTalkID3, &edtTalkID4, &edtTalkIDConv};
    QCheckBox **out1[6] = {&chbRouteIn1Out1, &chbRouteIn2Out1,  &chbRouteIn3Out1,
                           &chbRouteIn4Out1, &chbRouteConvOut1, &chbRouteN2KOut1};
    QCheckBox **out2[6] = {&chbRouteIn1Out2, &chbRouteIn2Out2,  &chbRouteIn3Out2,
                           &chbRouteIn4Out2, &chbRouteConvOut2, &chbRouteN2KOut2};
    // The name tables run parallel to the field arrays. An entry out of step would give a field a
    // control with another one's object name, and a lookup by name would then reach the wrong
    // control.
    const char *talkerNames[5] = {"edtTalkID1", "edtTalkID2", "edtTalkID3", "edtTalkID4",
                                  "edtTalkIDConv"};
    const char *out1Names[6] = {"chbRouteIn1Out1", "chbRouteIn2Out1",  "chbRouteIn3Out1",
                                "chbRouteIn4Out1", "chbRouteConvOut1", "chbRouteN2KOut1"};
    const char *out2Names[6] = {"chbRouteIn1Out2", "chbRouteIn2Out2",  "chbRouteIn3Out2",
                                "chbRouteIn4Out2", "chbRouteConvOut2", "chbRouteN2KOut2"};
    // Only the four inputs have speed and mode lists. For i = 2 this fills row 4 with "In 3",
    // cbBaudIn3 and cbModeIn3. The byte array behind each generated name lives only until the end
    // of its statement.
    for (int i = 0; i < 4; ++i) {
        const int row = 2 + i;
        in->addWidget(new QLabel(QStringLiteral("In %1").arg(i + 1)), row, 0);
        *baud[i] =
            list(QStringLiteral("cbBaudIn%1").arg(i + 1).toLatin1().constData(), PortSpeedTexts, 62);
        in->addWidget(*baud[i], row, 1);
        // Only input 1 can take SeaTalk.
        *mode[i] = list(QStringLiteral("cbModeIn%1").arg(i + 1).toLatin1().constData(),
                        i == 0 ? InputModeTexts : InputModeTexts.mid(0, InputModeSeaTalk), 92);
        // The shorter list for inputs 2 to 4 is cut at the SeaTalk entry, not filtered, so the
        // remaining entries keep their positions and index and code still agree for all four
        // inputs.
        in->addWidget(*mode[i], row, 2);
    }
    // One more turn than the loop above: i = 4 is the talker ID of the conversions and lands in
    // row 6.
    for (int i = 0; i < 5; ++i) {
        auto *edit = named<QLineEdit>(talkerNames[i]);
        edit->setFixedWidth(30);
        edit->setMaxLength(2);
        // A line edit does not take ownership of its validator, so the edit is made its parent and
        // deletes it.
        edit->setValidator(new TTalkerIdValidator(edit));
        *talker[i] = edit;
        in->addWidget(edit, 2 + i, 3);
    }
    // Six sources for each output: i = 4 is the conversions in row 6, i = 5 NMEA 2000 in row 7.
    // RouteBoxBits follows the same order, so the last box stands for bit 7, not bit 5.
    for (int i = 0; i < 6; ++i) {
        *out1[i] = named<QCheckBox>(out1Names[i]);
        *out2[i] = named<QCheckBox>(out2Names[i]);
        in->addWidget(*out1[i], 2 + i, 4, Qt::AlignHCenter);
        in->addWidget(*out2[i], 2 + i, 5, Qt::AlignHCenter);
    }
    // The caption covers columns 0 to 2, which have no lists in this row, and leaves column 3 to
    // edtTalkIDConv and columns 4 and 5 to the route boxes.
    in->addWidget(new QLabel(QStringLiteral("NMEA Conversions:")), 6, 0, 1, 3);
    lblN2KInput = named<QLabel>("lblN2KInput", QStringLiteral("NMEA 2000:"));
    in->addWidget(lblN2KInput, 7, 0, 1, 3);
    // The NMEA 2000 route boxes appear only for a device with an NMEA 2000 interface.
    chbRouteN2KOut1->hide();
    // An explicit hide survives the showing of the page: Qt then shows only children that were not
    // hidden this way, so the boxes need a show of their own to appear.
    chbRouteN2KOut2->hide();
    // The empty row 8 takes up all spare height and keeps rows 0 to 7 together at the top.
    in->setRowStretch(8, 1);
    tab->addWidget(gbNMEAIn);

    // Output settings and priorities share the right-hand column.
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    gbNMEAOut = named<QGroupBox>("gbNMEAOut", QStringLiteral("Output Settings"));
    QGridLayout *out = gridOf(gbNMEAOut);
    out->addWidget(new QLabel(QStringLiteral("Baud")), 0, 1);
    out->addWidget(new QLabel(QStringLiteral("Host Data")), 0, 2);
    out->addWidget(new QLabel(QStringLiteral("Out 1")), 1, 0);
    out->addWidget(new QLabel(QStringLiteral("Out 2")), 2, 0);
    // Output 1 shares its port, and so its speed, with input 4.
    cbBaudOut1 = list("cbBaudOut1", PortSpeedTexts, 62);
    // Output 2 has its own table of speeds, so an index from this list must not be looked up in
    // PortSpeedTexts.
    cbBaudOut2 = list("cbBaudOut2", Out2SpeedTexts, 62);
    cbModeOut1 = list("cbModeOut1", HostDataModeTexts, 70);
    cbModeOut2 = list("cbModeOut2", HostDataModeTexts, 70);
    out->addWidget(cbBaudOut1, 1, 1);
    out->addWidget(cbModeOut1, 1, 2);
    out->addWidget(cbBaudOut2, 2, 1);
    out->addWidget(cbModeOut2, 2, 2);
    chbNmeaV15 = named<QCheckBox>("chbNmeaV15");
    chbNoDiv = named<QCheckBox>("chbNoDiv");
    // Spans columns 0 to 2 so that the box does not widen the narrow "Out 1" column; chbNoDiv
    // follows in column 3.
    out->addWidget(chbNmeaV15, 3, 0, 1, 3);
    out->addWidget(chbNoDiv, 3, 3);
    out->setColumnStretch(4, 1);
    right->addWidget(gbNMEAOut);

    // Priority control: one priority per source, the time-out and the GPS status check.
    gbPriority = named<QGroupBox>("gbPriority", QStringLiteral("Priority Control"));
    QGridLayout *prio = gridOf(gbPriority);
    QComboBox **prioIn[4] = {&cbPrioIn1, &cbPrioIn2, &cbPrioIn3, &cbPrioIn4};
    for (int i = 0; i < 4; ++i) {
        // Two inputs per row, each taking a label column and a list column: In 1 is at row 0,
        // column 0, In 2 at row 0, column 2, In 3 at row 1, column 0 and In 4 at row 1, column 2.
        const int row = i / 2, col = (i % 2) * 2;
        prio->addWidget(new QLabel(QStringLiteral("In %1:").arg(i + 1)), row, col, Qt::AlignRight);
        *prioIn[i] =
            list(QStringLiteral("cbPrioIn%1").arg(i + 1).toLatin1().constData(), PriorityTexts, 46);
        prio->addWidget(*prioIn[i], row, col + 1);
    }
    // Row 2 continues the same four columns, with the NMEA 2000 priority on the left and the
    // time-out on the right.
    prio->addWidget(new QLabel(QStringLiteral("NMEA 2000:")), 2, 0);
    cbPrioN2K = list("cbPrioN2K", PriorityTexts, 46);
    prio->addWidget(cbPrioN2K, 2, 1);
    prio->addWidget(new QLabel(QStringLiteral("Timeout:")), 2, 2, Qt::AlignRight);
    cbPrioTimeout = list("cbPrioTimeout", PrioTimeoutTexts, 66);
    prio->addWidget(cbPrioTimeout, 2, 3);
    chbPrioGPSStatus = named<QCheckBox>("chbPrioGPSStatus");
    prio->addWidget(chbPrioGPSStatus, 3, 0, 1, 4);
    prio->setColumnMinimumWidth(2, 50);
    prio->setColumnStretch(4, 1);
    right->addWidget(gbPriority);
    right->addStretch();
    // Joining the column to the page layout makes both group boxes children of the tab page.
    tab->addLayout(right);
    tab->addStretch();
}

// General options stand in a simple column; the sentence options need a grid because their kinds
// stand side by side. The second group gets the stretch factor and so the spare width.
void TConfigTabs::CreateOptionsTab()
{
    auto *tab = new QHBoxLayout(tabOptions);
    tab->setContentsMargins(4, 2, 4, 4);
    tab->setSpacing(4);

    gbGenOptions = named<QGroupBox>("gbGenOptions", QStringLiteral("General Options"));
    auto *gen = new QVBoxLayout(gbGenOptions);
    gen->setContentsMargins(8, 4, 8, 4);
    gen->setSpacing(3);
    chbRawST = named<QCheckBox>("chbRawST");
    chbNoPinning = named<QCheckBox>("chbNoPinning");
    chbChanTAG = named<QCheckBox>("chbChanTAG");
    chbModbus = named<QCheckBox>("chbModbus");
    chbAISMobAlarm = named<QCheckBox>("chbAISMobAlarm");
    chbStDepthM = named<QCheckBox>("chbStDepthM");
    chbAIStoGNSS = named<QCheckBox>("chbAIStoGNSS");
    // This list sets the order on screen, which differs from the order of creation: chbStDepthM
    // comes second.
    for (QCheckBox *box :
         {chbRawST, chbStDepthM, chbNoPinning, chbChanTAG, chbModbus, chbAISMobAlarm, chbAIStoGNSS})
        gen->addWidget(box);
    gen->addStretch();
    tab->addWidget(gbGenOptions);

    // Sentences generated from NMEA 2000 data, one column per kind.
    gbNmeaGen = named<QGroupBox>("gbNmeaGen", QStringLiteral("NMEA 0183 Generation"));
    QGridLayout *nmea = gridOf(gbNmeaGen);
    // Replaces the tighter margins and spacings that gridOf has just set.
    nmea->setContentsMargins(8, 4, 8, 4);
    nmea->setHorizontalSpacing(16);
    nmea->setVerticalSpacing(3);
    nmea->addWidget(heading(QStringLiteral("GPS")), 0, 0);
    nmea->addWidget(heading(QStringLiteral("Depth")), 0, 1);
    nmea->addWidget(heading(QStringLiteral("Autopilot Control")), 0, 2);
    // Shares column 2 with the autopilot boxes, which end in row 3. Row 4 is the gap between the
    // two kinds, and chbTxZDA follows in row 6.
    nmea->addWidget(heading(QStringLiteral("System Time")), 5, 2);
    chbTxRMC = named<QCheckBox>("chbTxRMC");
    chbTxGGA = named<QCheckBox>("chbTxGGA");
    chbTxGLL = named<QCheckBox>("chbTxGLL");
    chbTxVTG = named<QCheckBox>("chbTxVTG");
    chbGNSS10Hz = named<QCheckBox>("chbGNSS10Hz");
    rbDPT = named<QRadioButton>("rbDPT", QStringLiteral("DPT"));
    rbDBT = named<QRadioButton>("rbDBT", QStringLiteral("DBT"));
    chbTxRMB = named<QCheckBox>("chbTxRMB");
    chbTxAPB = named<QCheckBox>("chbTxAPB");
    chbTxXTE = named<QCheckBox>("chbTxXTE");
    chbTxZDA = named<QCheckBox>("chbTxZDA");
    int row = 1;
    // Fills rows 1 to 5 of column 0, so chbGNSS10Hz stands level with the "System Time" heading.
    for (QCheckBox *box : {chbTxRMC, chbTxGGA, chbTxGLL, chbTxVTG, chbGNSS10Hz})
        nmea->addWidget(box, row++, 0);
    // Both radio buttons get the same parent, the group box, which makes them exclude each other.
    // A further radio button in this box would join that set.
    nmea->addWidget(rbDPT, 1, 1);
    nmea->addWidget(rbDBT, 2, 1);
    row = 1;
    for (QCheckBox *box : {chbTxRMB, chbTxAPB, chbTxXTE})
        nmea->addWidget(box, row++, 2);
    // Only a minimum: the row also holds chbTxVTG in column 0 and grows to fit it.
    nmea->setRowMinimumHeight(4, 6);
    nmea->addWidget(chbTxZDA, 6, 2);
    nmea->setRowStretch(7, 1);
    nmea->setColumnStretch(3, 1);
    tab->addWidget(gbNmeaGen, 1);
}

// Two columns with a heading each in row 0; the wind part hangs below the heading part in the same
// column, so one grid keeps all rows aligned.
void TConfigTabs::CreateConversionsTab()
{
    auto *tab = new QHBoxLayout(tabConversions);
    tab->setContentsMargins(2, 2, 2, 4);
    gbConversions = named<QGroupBox>("gbConversions", QStringLiteral("NMEA 0183 Conversions"));
    QGridLayout *conv = gridOf(gbConversions);
    conv->setContentsMargins(8, 4, 8, 4);
    conv->setHorizontalSpacing(12);
    conv->setVerticalSpacing(3);
    chbCOGtoHDT = named<QCheckBox>("chbCOGtoHDT");
    chbHDGConv = named<QCheckBox>("chbHDGConv");
    chbRevHdng = named<QCheckBox>("chbRevHdng");
    chbVTGConv = named<QCheckBox>("chbVTGConv");
    chbVHWConv = named<QCheckBox>("chbVHWConv");
    chbRevSpeed = named<QCheckBox>("chbRevSpeed");
    chbVWRtoMWV = named<QCheckBox>("chbVWRtoMWV");
    chbReltoTheorWind = named<QCheckBox>("chbReltoTheorWind");
    // Heading and wind on the left, speed on the right.
    conv->addWidget(heading(QStringLiteral("Heading")), 0, 0);
    conv->addWidget(chbCOGtoHDT, 1, 0);
    conv->addWidget(chbHDGConv, 2, 0);
    conv->addWidget(chbRevHdng, 3, 0);
    // Nothing is placed in row 4, so its minimum height of 6 pixels is what separates the heading
    // boxes from the wind part.
    conv->setRowMinimumHeight(4, 6);
    conv->addWidget(heading(QStringLiteral("Wind")), 5, 0);
    conv->addWidget(chbVWRtoMWV, 6, 0);
    conv->addWidget(chbReltoTheorWind, 7, 0);
    conv->addWidget(heading(QStringLiteral("Speed")), 0, 1);
    conv->addWidget(chbVTGConv, 1, 1);
    conv->addWidget(chbVHWConv, 2, 1);
    conv->addWidget(chbRevSpeed, 3, 1);
    conv->setRowStretch(8, 1);
    conv->setColumnStretch(2, 1);
    tab->addWidget(gbConversions);
}

// Left is the device grid, right the PGN options with the device list button below them.
void TConfigTabs::CreateN2KTab()
{
    auto *tab = new QHBoxLayout(tabN2K);
    tab->setContentsMargins(4, 2, 4, 4);
    tab->setSpacing(4);

    // One row per gateway device that the multiplexer presents on the network.
    gbN2kDeviceSettings = named<QGroupBox>("gbN2kDeviceSettings", QStringLiteral("Device Settings"));
    QGridLayout *dev = gridOf(gbN2kDeviceSettings);
    dev->setHorizontalSpacing(6);
    dev->addWidget(new QLabel(QStringLiteral("Device Type")), 0, 1);
    dev->addWidget(new QLabel(QStringLiteral("Instance")), 0, 2);
    dev->addWidget(new QLabel(QStringLiteral("Address")), 0, 3);
    // All five arrays share one index: 0 is the main device, 1 to 4 the inputs, 5 the conversions.
    // The editors use the same index for DevFunc and DevInst in the model, so a changed order here
    // would mix up devices.
    const char *rows[6] = {"Main:", "In 1:", "In 2:", "In 3:", "In 4:", "Conv:"};
    const char *suffix[6] = {"Host", "In1", "In2", "In3", "In4", "Conv"};
    QComboBox **func[6] = {&cbDevFuncHost, &cbDevFuncIn1, &cbDevFuncIn2,
                           &cbDevFuncIn3,  &cbDevFuncIn4, &cbDevFuncConv};
    QLineEdit **inst[6] = {&edtDIHost, &edtDIIn1, &edtDIIn2, &edtDIIn3, &edtDIIn4, &edtDIConv};
    QLabel **sa[6] = {&lblSAHost, &lblSAIn1, &lblSAIn2, &lblSAIn3, &lblSAIn4, &lblSAConv};
    // Limits only the form of the text: an empty field and 999 both pass. The upper limit of the
    // instance is checked when Enter takes the fields.
    const auto digits = QRegularExpression(QStringLiteral("[0-9]{0,3}"));
    for (int i = 0; i < 6; ++i) {
        // The suffix builds all three object names of a row: "In1" gives cbDevFuncIn1, edtDIIn1
        // and lblSAIn1.
        const QByteArray s = suffix[i];
        dev->addWidget(new QLabel(QLatin1String(rows[i])), 1 + i, 0);
        *func[i] = list(("cbDevFunc" + s).constData(), DeviceFunctionTexts, 190);
        dev->addWidget(*func[i], 1 + i, 1);
        auto *edit = named<QLineEdit>(("edtDI" + s).constData());
        edit->setFixedWidth(36);
        edit->setMaxLength(3);
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        *inst[i] = edit;
        dev->addWidget(edit, 1 + i, 2);
        *sa[i] = named<QLabel>(("lblSA" + s).constData(), QStringLiteral("n/a"));
        (*sa[i])->setMinimumWidth(30);
        dev->addWidget(*sa[i], 1 + i, 3);
    }
    dev->setRowStretch(7, 1);
    tab->addWidget(gbN2kDeviceSettings);

    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    gbN2KOptions = named<QGroupBox>("gbN2KOptions", QStringLiteral("Generate $QKPGN"));
    auto *pgn = new QVBoxLayout(gbN2KOptions);
    pgn->setContentsMargins(8, 4, 8, 6);
    pgn->setSpacing(3);
    chbConvUnknownPGNs = named<QCheckBox>("chbConvUnknownPGNs");
    chbConvAllPGNs = named<QCheckBox>("chbConvAllPGNs");
    pgn->addWidget(chbConvUnknownPGNs);
    pgn->addWidget(chbConvAllPGNs);
    right->addWidget(gbN2KOptions);
    // On the tab itself, so that it is open exactly while the tab is.
    btnN2KDeviceList = named<QPushButton>("btnN2KDeviceList", QStringLiteral("Device List"));
    right->addWidget(btnN2KDeviceList, 0, Qt::AlignLeft);
    right->addStretch();
    tab->addLayout(right);
    tab->addStretch();
}

// The tab page tabN2K is listed as well as its two group boxes: the device list button is a direct
// child of the page, while the other controls are direct children of the boxes. Form.Tables must
// already exist, as it is dereferenced here.
QList<QWidget *> TConfigTabs::ConfigGroups() const
{
    return {gbNMEAIn,   gbNMEAOut,  gbPriority, gbGenOptions, gbNmeaGen, gbConversions, Form.Tables->tabRouting,
            Form.Tables->tabModbus, Form.Tables->tabMobAlarm, tabN2K, gbN2KOptions, gbN2kDeviceSettings};
}

// Inputs 1 to 4, then the conversions, as in the grid rows. The pointers are null before
// CreateConfigTabs.
QList<QLineEdit *> TConfigTabs::TalkerIdEdits() const
{
    return {edtTalkID1, edtTalkID2, edtTalkID3, edtTalkID4, edtTalkIDConv};
}

// Same device order as DevFuncLists and DevInstEdits, so one index addresses a device in all
// three.
QList<QLabel *> TConfigTabs::SourceAddressLabels() const
{
    return {lblSAHost, lblSAIn1, lblSAIn2, lblSAIn3, lblSAIn4, lblSAConv};
}
