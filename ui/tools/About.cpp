/*
 * Builds the About box and turns clicks in it into actions. The constructor makes the widgets,
 * lays them out and connects them; the two link labels pass a URL to OpenUrl, so a replacement of
 * that function receives their clicks. A double click on the program icon asks a question through
 * the service given to SetServices, and a Yes ends the box with a result of its own. The box
 * clears nothing itself: whoever ran it has to act on that result.
 */
#include "ui/tools/About.h"

#include "core/VersionCheck.h"
#include "ui/Artwork.h"
#include "ui/Named.h"
#include "ui/UiServices.h"
#include "ui/tools/ToolWindows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Kept without a scheme because the label shows this text as it is; Label1Click puts the scheme in
// front, without which QUrl would read it as a relative path.
const QString TAboutBox::WebAddress = QStringLiteral("www.trevandel.com");
const QString TAboutBox::MailAddress = QStringLiteral("info@trevandel.com");
std::function<bool(const QUrl &)> TAboutBox::OpenUrl = [](const QUrl &url) {
    return QDesktopServices::openUrl(url);
};

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("About"));

    Logo = named<QLabel>("Logo");
    Logo->setFixedSize(120, 41);
    Logo->setPixmap(LogoPixmap());
    ProgramIcon = named<TClickLabel>("ProgramIcon");
    ProgramIcon->setFixedSize(32, 32);
    // QIcon::pixmap can return less than the size asked for; scaling then still fills the 32 by 32
    // label.
    ProgramIcon->setScaledContents(true);
    // An application without a window icon gets a standard one, so that there is still a picture
    // to double-click.
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_ComputerIcon)
                           : QApplication::windowIcon();
    ProgramIcon->setPixmap(icon.pixmap(32, 32));
    ProductName = named<QLabel>("ProductName", QStringLiteral("QVL-Config-3"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    // FormCreate: the program's own version.
    Version = named<QLabel>("Version", QStringLiteral("Version ") + GetProgramVersion());
    Web = named<QLabel>("Web", QStringLiteral("Web:"));
    Label1 = named<TClickLabel>("Label1", WebAddress);
    Label3 = named<QLabel>("Label3", QStringLiteral("E-mail:"));
    Label2 = named<TClickLabel>("Label2", MailAddress);
    for (TClickLabel *link : {Label1, Label2}) {
        link->setCursor(Qt::PointingHandCursor);
        QPalette p = link->palette();
        // The link colour goes into WindowText, the role in which a label draws plain text.
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        link->setPalette(p);
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
    }
    auto *Bevel1 = named<QFrame>("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    // The layout takes its size from its contents, so these 240 pixels also keep the whole box
    // from getting narrower.
    Bevel1->setMinimumWidth(240);
    OKButton = named<QPushButton>("OKButton", QStringLiteral("OK"));
    OKButton->setDefault(true);

    auto *head = new QHBoxLayout;
    head->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->addWidget(ProductName);
    names->addWidget(Version);
    head->addLayout(names);
    head->addStretch();
    auto *links = new QGridLayout;
    links->addWidget(Web, 0, 0);
    links->addWidget(Label1, 0, 1);
    links->addWidget(Label3, 1, 0);
    links->addWidget(Label2, 1, 1);
    links->setColumnStretch(2, 1);
    // The inner layouts are filled before they belong to a widget; addLayout hands them and their
    // widgets to the box, which then owns them.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Logo, 0, Qt::AlignHCenter);
    layout->addLayout(head);
    layout->addLayout(links);
    layout->addWidget(Bevel1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    setMinimumWidth(260);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Label1, &TClickLabel::clicked, this, [this] { Label1Click(); });
    connect(Label2, &TClickLabel::clicked, this, [this] { Label2Click(); });
    connect(ProgramIcon, &TClickLabel::doubleClicked, this, [this] { ProgramIconDblClick(); });
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::Label1Click() { OpenUrl(QUrl(QStringLiteral("http://") + WebAddress)); }

void TAboutBox::Label2Click() { OpenUrl(QUrl(QStringLiteral("mailto:") + MailAddress)); }

// Without services there is nobody to ask, so the double click does nothing; a No leaves the box
// open as well.
void TAboutBox::ProgramIconDblClick()
{
    // Clearing the settings ends the program: only on a plain Yes.
    if (!Ui || !Ui->AskYesNo(QStringLiteral("All QVL-Config-3 settings will be cleared\rand QVL-Config-3 will "
                                            "terminate.\r\rClear the settings?"),
                             QStringLiteral("QVL-Config-3")))
        return;
    // The value -1 differs from QDialog's Accepted (1) and Rejected (0), so the caller can tell
    // this ending from OK and from closing the box.
    done(ClearSettingsResult);
}
