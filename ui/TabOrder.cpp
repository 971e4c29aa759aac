/*
 * Builds the main window's Tab key sequence as one list of widgets, then links that list pair by
 * pair. Controls named outright open and close the list; between them come the stops of the tab
 * pages, gathered by walking Qt's focus chain. MainTabOrder only reads that chain and
 * ApplyMainTabOrder rewrites it, so the controls and pages must exist before either is called.
 */
#include "ui/TabOrder.h"

#include "ui/MainForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The tab stops inside page in their present order (the order they were made in).
QList<QWidget *> stopsOf(QWidget *page)
{
    QList<QWidget *> stops;
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // page and passes over widgets that lie outside it.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        // TabFocus is one bit of the policy, so StrongFocus passes and ClickFocus does not. A
        // widget with a focus proxy hands its focus on and is no stop itself.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !stops.contains(w))
            stops << w;
        if (stops.size() > 500)
            break;
    }
    return stops;
}

} // namespace

QList<QWidget *> MainTabOrder(const TMainForm &f)
{
    QList<QWidget *> order = {f.Connection->cbPort, f.Connection->edtMuxIP, f.Connection->cbBaudHost, f.Connection->edtMuxPort, f.Connection->btnConnect, f.Connection->btnReadConfig,
                              f.SendLog->cbSentence,
                              f.findChild<QWidget *>(QStringLiteral("btnSendOptions")), // the send options, at the line's end
                              f.SendLog->btnSend, f.SendLog->btnClrHistory, f.PageControl};
    // "NMEA Inputs/Outputs" row by row: an input's speed, mode, talker ID and routes together.
    QList<QWidget *> io;
    // The converter and N2K rows are shorter: they have no speed or mode box.
    const QList<QList<QWidget *>> inputs = {
        {f.ConfigTabs->cbBaudIn1, f.ConfigTabs->cbModeIn1, f.ConfigTabs->edtTalkID1, f.ConfigTabs->chbRouteIn1Out1, f.ConfigTabs->chbRouteIn1Out2},
        {f.ConfigTabs->cbBaudIn2, f.ConfigTabs->cbModeIn2, f.ConfigTabs->edtTalkID2, f.ConfigTabs->chbRouteIn2Out1, f.ConfigTabs->chbRouteIn2Out2},
        {f.ConfigTabs->cbBaudIn3, f.ConfigTabs->cbModeIn3, f.ConfigTabs->edtTalkID3, f.ConfigTabs->chbRouteIn3Out1, f.ConfigTabs->chbRouteIn3Out2},
        {f.ConfigTabs->cbBaudIn4, f.ConfigTabs->cbModeIn4, f.ConfigTabs->edtTalkID4, f.ConfigTabs->chbRouteIn4Out1, f.ConfigTabs->chbRouteIn4Out2},
        {f.ConfigTabs->edtTalkIDConv, f.ConfigTabs->chbRouteConvOut1, f.ConfigTabs->chbRouteConvOut2},
        {f.ConfigTabs->chbRouteN2KOut1, f.ConfigTabs->chbRouteN2KOut2}};
    for (const QList<QWidget *> &row : inputs)
        io << row;
    // Stops already placed by the rows are skipped, so that each widget has one place in the
    // order.
    for (QWidget *w : stopsOf(f.ConfigTabs->tabNmeaIO))
        if (!io.contains(w))
            io << w; // the output and priority groups keep their own order
    order << io;
    for (int i = 0; i < f.PageControl->count(); ++i) {
        QWidget *page = f.PageControl->widget(i);
        if (page != f.ConfigTabs->tabNmeaIO)
            order << stopsOf(page);
    }
    order << QList<QWidget *>{f.Monitor->btnClear, f.Monitor->btnPause, f.Monitor->chbNoScroll, f.Monitor->chbTAGShow,
                              f.findChild<QWidget *>(QStringLiteral("chbCheck")), f.Monitor->chbSourceShow,
                              f.Monitor->cbViewFilter, f.Monitor->edtFind};
    // findChild gives null when no child has the name. Dropping nulls joins the neighbours: A,
    // null, B becomes A, B.
    order.removeAll(nullptr);
    return order;
}

void ApplyMainTabOrder(TMainForm &form)
{
    const QList<QWidget *> order = MainTabOrder(form);
    // Pairs are linked from front to back, since each call puts the second widget after the first;
    // n widgets take n - 1 calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
