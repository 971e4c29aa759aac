/*
 * Builds two dialogs that list configuration files and backups and report the user's choice as
 * signals carrying a path; reading files and sending to the device is left to the receiver. Each
 * entry keeps its path as item data beside the shown text, and CurrentPath() reads it back from
 * the selected entry. The owner fills a dialog with SetBackups() before opening it. For the
 * compare dialog it then answers a chosen file with ShowDifferences() or ShowProblem(), which also
 * switch the Load button on or off.
 */
#include "ui/file/ConfigDialogs.h"

#include "ui/Named.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int PathRole = Qt::UserRole;
// Set in the compare list only. The receiver of loadRequested needs it because a backup is
// confirmed first and does not become the current configuration file.
constexpr int BackupRole = Qt::UserRole + 1;

// An empty name or serial number becomes "?", so the three parts stay recognizable: no name and
// serial 123 gives "Backup: ?, 123, " and the time. The three-argument arg() replaces in one pass,
// so a "%2" inside a device name stays as it is.
QString backupText(const TBackupEntry &b)
{
    return QStringLiteral("Backup: %1, %2, %3")
        .arg(b.DeviceName.isEmpty() ? QStringLiteral("?") : b.DeviceName,
             b.SerialNumber.isEmpty() ? QStringLiteral("?") : b.SerialNumber, BackupTimeText(b.Time));
}
} // namespace

QString BackupTimeText(const QDateTime &time) { return QLocale().toString(time, QLocale::ShortFormat); }

TCompareDlg::TCompareDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareDlg"));
    setWindowTitle(QStringLiteral("Compare with Device"));
    resize(620, 420);
    cbCompareFile = named<QComboBox>("cbCompareFile");
    // Keeps a long path from widening the dialog.
    cbCompareFile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnCompareBrowse = named<QPushButton>("btnCompareBrowse", QStringLiteral("&Browse..."));
    lbDifferences = named<QListWidget>("lbDifferences");
    // A long line (a routing row in words) wraps inside the list instead of running off its edge.
    lbDifferences->setWordWrap(true);
    // Lays the items out again when the dialog is resized, so wrapped lines follow the new width.
    lbDifferences->setResizeMode(QListView::Adjust);
    lbDifferences->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    btnCompareLoad = named<QPushButton>("btnCompareLoad", QStringLiteral("&Load Configuration"));
    btnCompareClose = named<QPushButton>("btnCompareClose", QStringLiteral("Close"));

    auto *top = new QHBoxLayout;
    top->addWidget(named<QLabel>("lblCompareFile", QStringLiteral("File:")));
    top->addWidget(cbCompareFile, 1);
    top->addWidget(btnCompareBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCompareLoad);
    buttons->addWidget(btnCompareClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(named<QLabel>("lblDifferences", QStringLiteral("Changes the file would make in the device:")));
    lay->addWidget(lbDifferences, 1);
    lay->addLayout(buttons);

    btnCompareLoad->setEnabled(false);
    connect(btnCompareBrowse, &QPushButton::clicked, this, &TCompareDlg::browseRequested);
    // activated comes only from the user, not from setCurrentIndex(). After AddFile() or
    // SelectPath() the caller must therefore start the comparison itself.
    connect(cbCompareFile, &QComboBox::activated, this, [this] {
        if (!CurrentPath().isEmpty())
            emit fileChosen(CurrentPath());
    });
    connect(btnCompareLoad, &QPushButton::clicked, this, [this] {
        if (!CurrentPath().isEmpty())
            emit loadRequested(CurrentPath());
    });
    connect(btnCompareClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts afresh: files added earlier with AddFile() are dropped too, and Load stays off until a
// comparison is shown.
void TCompareDlg::SetBackups(const QList<TBackupEntry> &backups)
{
    cbCompareFile->clear();
    for (const TBackupEntry &b : backups) {
        cbCompareFile->addItem(backupText(b));
        cbCompareFile->setItemData(cbCompareFile->count() - 1, b.Path, PathRole);
        cbCompareFile->setItemData(cbCompareFile->count() - 1, true, BackupRole);
    }
    // A combo box selects the first item added to it when empty; -1 undoes that, so CurrentPath()
    // is empty until something is chosen.
    cbCompareFile->setCurrentIndex(-1);
    lbDifferences->clear();
    btnCompareLoad->setEnabled(false);
}

void TCompareDlg::AddFile(const QString &path)
{
    // A path already listed is selected again instead of added twice, and a listed backup keeps
    // its backup mark.
    int index = cbCompareFile->findData(path, PathRole);
    if (index < 0) {
        // Native separators are for display only; the data keeps the path as given, which
        // findData() compares.
        cbCompareFile->insertItem(0, QDir::toNativeSeparators(path));
        cbCompareFile->setItemData(0, path, PathRole);
        cbCompareFile->setItemData(0, false, BackupRole);
        index = 0;
    }
    cbCompareFile->setCurrentIndex(index);
}

// An unknown path gives index -1, which clears the selection.
void TCompareDlg::SelectPath(const QString &path)
{
    cbCompareFile->setCurrentIndex(cbCompareFile->findData(path, PathRole));
}

QString TCompareDlg::CurrentPath() const { return cbCompareFile->currentData(PathRole).toString(); }

bool TCompareDlg::CurrentIsBackup() const { return cbCompareFile->currentData(BackupRole).toBool(); }

// Enables Load even without differences. A caller that must forbid loading has to disable the
// button after this call.
void TCompareDlg::ShowDifferences(const QStringList &lines)
{
    lbDifferences->clear();
    lbDifferences->addItems(lines.isEmpty() ? QStringList{QStringLiteral("No differences")} : lines);
    btnCompareLoad->setEnabled(true);
}

// Also serves for the opening hint, since both cases need Load off.
void TCompareDlg::ShowProblem(const QString &text)
{
    lbDifferences->clear();
    lbDifferences->addItem(text);
    btnCompareLoad->setEnabled(false);
}

TRestoreDlg::TRestoreDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RestoreDlg"));
    setWindowTitle(QStringLiteral("Restore Backup"));
    resize(560, 360);
    lvBackups = named<QTreeWidget>("lvBackups");
    lvBackups->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Serial Number"), QStringLiteral("Date")});
    lvBackups->setRootIsDecorated(false);
    lvBackups->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lblBackupFolder = named<QLabel>("lblBackupFolder");
    lblBackupFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnRestore = named<QPushButton>("btnRestore", QStringLiteral("&Restore"));
    btnRestoreCompare = named<QPushButton>("btnRestoreCompare", QStringLiteral("&Compare..."));
    btnRestoreClose = named<QPushButton>("btnRestoreClose", QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestoreCompare);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnRestoreClose);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lvBackups, 1);
    lay->addWidget(lblBackupFolder);
    lay->addLayout(buttons);

    auto updateButtons = [this] {
        btnRestore->setEnabled(!CurrentPath().isEmpty());
        btnRestoreCompare->setEnabled(!CurrentPath().isEmpty());
    };
    // Without a current item there is no path to send, so both buttons follow the selection.
    connect(lvBackups, &QTreeWidget::currentItemChanged, this, updateButtons);
    connect(btnRestore, &QPushButton::clicked, this, [this] { emit restoreRequested(CurrentPath()); });
    connect(lvBackups, &QTreeWidget::itemDoubleClicked, this, [this] { emit restoreRequested(CurrentPath()); });
    connect(btnRestoreCompare, &QPushButton::clicked, this, [this] { emit compareRequested(CurrentPath()); });
    connect(btnRestoreClose, &QPushButton::clicked, this, &QDialog::reject);
    // No selection signal has come yet, so the initial state is set by hand.
    updateButtons();
}

void TRestoreDlg::SetBackups(const QList<TBackupEntry> &backups, const QString &folder)
{
    lvBackups->clear();
    for (const TBackupEntry &b : backups) {
        // Passing the tree as parent appends the item and gives the tree ownership; clear()
        // deletes it.
        auto *item = new QTreeWidgetItem(lvBackups, {b.DeviceName, b.SerialNumber, BackupTimeText(b.Time)});
        item->setData(0, PathRole, b.Path);
    }
    // Preselects the first entry, keeping the order of the list passed in.
    if (lvBackups->topLevelItemCount() > 0)
        lvBackups->setCurrentItem(lvBackups->topLevelItem(0));
    lblBackupFolder->setText((backups.isEmpty() ? QStringLiteral("No backups yet: one is taken before every "
                                                                 "firmware update, in ")
                                                : QStringLiteral("Backups are kept in "))
                             + QDir::toNativeSeparators(folder));
}

QString TRestoreDlg::CurrentPath() const
{
    const QTreeWidgetItem *item = lvBackups->currentItem();
    return item ? item->data(0, PathRole).toString() : QString();
}
