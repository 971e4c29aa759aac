#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class TClickLabel;
class TUiServices;

// The program's name and version, the maker's links, and the hidden clearing of the saved
// settings (a double click on the program icon).
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    void SetServices(TUiServices *ui) { Ui = ui; }

    // The result of the box when the user asked for the settings to be cleared.
    static constexpr int ClearSettingsResult = -1;
    static const QString WebAddress;
    static const QString MailAddress;
    // Hands a link to the desktop; tests replace it so that nothing opens.
    static std::function<bool(const QUrl &)> OpenUrl;

    void Label1Click();
    void Label2Click();
    void ProgramIconDblClick();

    QLabel *Logo = nullptr;
    TClickLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Web = nullptr;
    TClickLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    TClickLabel *Label2 = nullptr;
    QPushButton *OKButton = nullptr;

private:
    TUiServices *Ui = nullptr;
};
