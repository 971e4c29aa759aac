#pragma once

#include <functional>

#include "SimForm.h"

#include "core/ConfigCodes.h"
#include "core/Nmea.h"
#include "ui/tables/BaseGrid.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

// The tables of the main window edited on the simulator, as a user does.

inline QPoint cellCentre(const QTableWidget *g, int row, int col)
{
    return g->visualRect(g->model()->index(row, col)).center();
}

inline QStringList rowCells(const TBaseGrid *g, int row)
{
    QStringList out;
    for (int c = 1; c < g->columnCount(); ++c)
        out << g->Cell(row, c);
    return out;
}

// The simulator, read, with the window on screen and the given tab in front. The window is
// shown first, as the program shows it at start: its first showing lays out the window for no
// device.
struct TRig : TSimForm {
    bool Start(TTabSheet *TTableTabs::*tab) { return Start([tab](TMainForm &f) { return f.Tables->*tab; }); }
    bool Start(TTabSheet *TConfigTabs::*tab) { return Start([tab](TMainForm &f) { return f.ConfigTabs->*tab; }); }
    bool Start(const std::function<TTabSheet *(TMainForm &)> &tab)
    {
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form) || !Connect())
            return false;
        form.PageControl->setCurrentWidget(tab(form));
        return form.PageControl->currentWidget() == tab(form);
    }
    // Everything sent so far has reached the simulator.
    bool Settled()
    {
        const QByteArray mark = "PZRTMARK," + QByteArray::number(++Marks);
        form.Connection->SendSentence(mark);
        return WaitFor([&] { return sim.received().contains(QString::fromLatin1("$" + mark)); });
    }
    int Marks = 0;
    bool TagsOn() const { return TestBit(sim.config().Options, OptChanTAG); }
    QStringList Questions() const
    {
        QStringList q;
        for (const auto &m : ui.Messages)
            if (m.Kind == QLatin1String("question"))
                q << m.Text;
        return q;
    }
    void SetViewFilter(int index)
    {
        form.Monitor->cbViewFilter->setCurrentIndex(index);
        form.Monitor->cbViewFilterChange();
    }
    // Opens the grid's editor on a cell; null when none opened.
    QLineEdit *OpenEditor(TBaseGrid *g, int row, int col)
    {
        g->setFocus();
        g->setCurrentCell(row, col);
        QTest::keyClick(g, Qt::Key_F2);
        return qobject_cast<QLineEdit *>(g->indexWidget(g->model()->index(row, col)));
    }
};
