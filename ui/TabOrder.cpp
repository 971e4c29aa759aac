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
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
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
    QList<QWidget *> order = {f.cbPort, f.edtMuxIP, f.cbBaudHost, f.edtMuxPort, f.btnConnect, f.btnReadConfig,
                              f.cbSentence, f.btnSend, f.btnClrHistory, f.PageControl};
    // "NMEA Inputs/Outputs" row by row: an input's speed, mode, talker ID and routes together.
    QList<QWidget *> io;
    const QList<QList<QWidget *>> inputs = {
        {f.cbBaudIn1, f.cbModeIn1, f.edtTalkID1, f.chbRouteIn1Out1, f.chbRouteIn1Out2},
        {f.cbBaudIn2, f.cbModeIn2, f.edtTalkID2, f.chbRouteIn2Out1, f.chbRouteIn2Out2},
        {f.cbBaudIn3, f.cbModeIn3, f.edtTalkID3, f.chbRouteIn3Out1, f.chbRouteIn3Out2},
        {f.cbBaudIn4, f.cbModeIn4, f.edtTalkID4, f.chbRouteIn4Out1, f.chbRouteIn4Out2},
        {f.edtTalkIDConv, f.chbRouteConvOut1, f.chbRouteConvOut2},
        {f.chbRouteN2KOut1, f.chbRouteN2KOut2}};
    for (const QList<QWidget *> &row : inputs)
        io << row;
    for (QWidget *w : stopsOf(f.tabNmeaIO))
        if (!io.contains(w))
            io << w; // the output and priority groups keep their own order
    order << io;
    for (int i = 0; i < f.PageControl->count(); ++i) {
        QWidget *page = f.PageControl->widget(i);
        if (page != f.tabNmeaIO)
            order << stopsOf(page);
    }
    order << QList<QWidget *>{f.btnClear, f.btnPause, f.chbNoScroll, f.chbTAGShow, f.chbSourceShow,
                              f.cbViewFilter, f.edtFind};
    order.removeAll(nullptr);
    return order;
}

void ApplyMainTabOrder(TMainForm &form)
{
    const QList<QWidget *> order = MainTabOrder(form);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}
