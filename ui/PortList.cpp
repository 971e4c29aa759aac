#include "ui/PortList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

// Draws a port's item as its name and, where known, its description.
class TPortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString description = index.data(PortDescriptionRole).toString();
        if (!description.isEmpty())
            option->text = QStringLiteral("%1  \u2013  %2").arg(option->text, description);
    }
};

} // namespace

void AddSerialPorts(QComboBox *list, const QStringList &names, const QHash<QString, TSerialPortFacts> &facts)
{
    int widest = 0;
    for (const QString &name : names) {
        const QString description = SerialPortLabel(facts.value(name));
        list->addItem(name);
        const int index = list->count() - 1;
        list->setItemData(index, description, PortDescriptionRole);
        list->setItemData(index, description, Qt::ToolTipRole);
        if (!description.isEmpty())
            widest = qMax(widest, list->fontMetrics().horizontalAdvance(name + QStringLiteral("  \u2013  ") + description));
    }
    if (!list->property("qvlPortDelegate").toBool()) {
        list->setProperty("qvlPortDelegate", true);
        list->view()->setItemDelegate(new TPortItemDelegate(list->view()));
        QObject::connect(list, &QComboBox::currentIndexChanged, list, [list](int index) {
            list->setToolTip(index < 0 ? QString() : list->itemData(index, PortDescriptionRole).toString());
        });
    }
    // The drop-down may be wider than the closed list, so that descriptions are not cut; never
    // wider than the screen, whatever an adapter calls itself (the rest is elided).
    if (widest > 0) {
        const QScreen *screen = list->screen();
        const int room = screen ? screen->availableGeometry().width() - 16 : widest + 40; // its frame beside it
        list->view()->setMinimumWidth(qMin(qMax(list->view()->minimumWidth(), widest + 40), room));
    }
}
