#pragma once

#include "core/ConfigBackup.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

// "Compare with Device...": what a file or a backup would change in the connected device. The main
// window fills it; the dialog only shows and reports the user's choices.
class TCompareDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCompareDlg(QWidget *parent = nullptr);
    // The backups offered beside files the user picks.
    void SetBackups(const QList<TBackupEntry> &backups);
    // Adds a file the user picked and selects it.
    void AddFile(const QString &path);
    void SelectPath(const QString &path);
    QString CurrentPath() const;
    bool CurrentIsBackup() const;
    // The difference lines; an empty list shows "No differences".
    void ShowDifferences(const QStringList &lines);
    void ShowProblem(const QString &text);

    QComboBox *cbCompareFile = nullptr;
    QPushButton *btnCompareBrowse = nullptr;
    QListWidget *lbDifferences = nullptr;
    QPushButton *btnCompareLoad = nullptr;
    QPushButton *btnCompareClose = nullptr;

signals:
    void browseRequested();
    void fileChosen(const QString &path);
    void loadRequested(const QString &path);
};

// "Restore Backup...": the backups, newest first, to send one to the device.
class TRestoreDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRestoreDlg(QWidget *parent = nullptr);
    void SetBackups(const QList<TBackupEntry> &backups, const QString &folder);
    QString CurrentPath() const;

    QTreeWidget *lvBackups = nullptr;
    QLabel *lblBackupFolder = nullptr;
    QPushButton *btnRestore = nullptr;
    QPushButton *btnRestoreCompare = nullptr;
    QPushButton *btnRestoreClose = nullptr;

signals:
    void restoreRequested(const QString &path);
    void compareRequested(const QString &path);
};

// "20261222-061500" style times of the lists, in the user's own format.
QString BackupTimeText(const QDateTime &time);
