/*
 * Shows the program's message boxes and file dialogs, and reports errors that have no window of
 * their own to go to. The TWidgetUiServices methods are thin: texts pass through dialogText and
 * the three file name methods share runFileDialog, which gets its filters from NameFiltersOf.
 * General errors go to the handler set by SetGeneralErrorHandler, or to a plain box while none is
 * set.
 */
#include "ui/UiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include <atomic>

namespace {

// Not owned. It is null until a handler is set, and the object must outlive its use here or be
// replaced by null first.
TUiServices *generalErrorUi = nullptr;

QString dialogText(const QString &text)
{
    // Messages use CR as their line break.
    QString t = text;
    // The pair goes first: replacing single CRs first would turn each CR LF into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString runFileDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &filter,
                      int filterIndex, const QString &defaultExt, const QString &fileName = {})
{
    QFileDialog dlg(parent);
    if (!fileName.isEmpty())
        dlg.selectFile(fileName);
    dlg.setAcceptMode(mode);
    dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    const QStringList filters = NameFiltersOf(filter);
    dlg.setNameFilters(filters);
    // Counted from 1: filterIndex 2 selects filters[1]. An index out of range leaves the dialog's
    // own first choice.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dlg.selectNameFilter(filters[filterIndex - 1]);
    // As the platform's own dialogs do, a typed name without extension gets the extension of the
    // chosen filter ("Log file (*.txt)" gives .txt), and the default extension only when the
    // filter has none of its own ("Any file (*.*)").
    auto suffixFor = [defaultExt](const QString &nameFilter) {
        // For "Log file (*.txt *.log)" the text after "(*." is cut at the bracket and then at the
        // space, which leaves "txt". "(*.*)" leaves "*", so defaultExt is used.
        const qsizetype star = nameFilter.indexOf(QLatin1String("(*."));
        const QString ext = star < 0 ? QString()
                                     : nameFilter.mid(star + 3).section(QLatin1Char(')'), 0, 0)
                                           .section(QLatin1Char(' '), 0, 0);
        return ext.isEmpty() || ext.contains(QLatin1Char('*')) ? defaultExt : ext;
    };
    // Set once by hand, because filterSelected comes only when the user picks a filter.
    dlg.setDefaultSuffix(suffixFor(dlg.selectedNameFilter()));
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                     [&dlg, suffixFor](const QString &f) { dlg.setDefaultSuffix(suffixFor(f)); });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

} // namespace

void TWidgetUiServices::ShowMessage(const QString &text)
{
    QMessageBox::information(FParent, QApplication::applicationName(), dialogText(text));
}

void TWidgetUiServices::Warning(const QString &text, const QString &caption)
{
    QMessageBox::warning(FParent, caption, dialogText(text));
}

void TWidgetUiServices::Error(const QString &text)
{
    QMessageBox::critical(FParent, QApplication::applicationName(), dialogText(text));
}

bool TWidgetUiServices::AskYesNo(const QString &text, const QString &caption)
{
    // No is the default button, so Enter pressed without reading declines; any result but Yes
    // counts as false.
    return QMessageBox::warning(FParent, caption, dialogText(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

QString TWidgetUiServices::OpenFileName(const QString &filter, int filterIndex,
                                        const QString &defaultExt)
{
    return runFileDialog(FParent, QFileDialog::AcceptOpen, filter, filterIndex, defaultExt);
}

QString TWidgetUiServices::SaveFileName(const QString &filter, int filterIndex,
                                        const QString &defaultExt)
{
    return runFileDialog(FParent, QFileDialog::AcceptSave, filter, filterIndex, defaultExt);
}

QString TWidgetUiServices::SaveFileNameAs(const QString &filter, int filterIndex,
                                          const QString &defaultExt, const QString &fileName)
{
    return runFileDialog(FParent, QFileDialog::AcceptSave, filter, filterIndex, defaultExt, fileName);
}

QStringList NameFiltersOf(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Texts and patterns come in pairs. A last text without a pattern is dropped, and an empty
    // filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QString pattern = parts[i + 1];
        // "Log file|*.txt" becomes "Log file (*.txt)", since Qt reads the pattern from the
        // brackets; a text that has brackets already is kept as it is.
        if (!text.contains(QLatin1Char('(')))
            text += QStringLiteral(" (") + pattern + QLatin1Char(')');
        result << text;
    }
    return result;
}

void ShowGeneralError(const QString &text)
{
    // Without a handler there is no parent window to use, so the box stands alone.
    if (generalErrorUi)
        generalErrorUi->Error(text);
    else
        QMessageBox::critical(nullptr, QApplication::applicationName(), dialogText(text));
}

// Passing null brings back the plain box.
void SetGeneralErrorHandler(TUiServices *ui) { generalErrorUi = ui; }
