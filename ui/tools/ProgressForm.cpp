#include "ui/tools/ProgressForm.h"

#include "ui/Named.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TProgress::TProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TProgress"));
    setWindowTitle(QStringLiteral("Progress"));
    // Whoever shows this window blocks the main window's work; keep the user's clicks away from
    // it meanwhile, or a menu command could start a second upload inside the first.
    setWindowModality(Qt::ApplicationModal);

    lblTask = named<QLabel>("lblTask", QStringLiteral("Starting loader..."));
    Bar = named<QProgressBar>("Bar");
    Bar->setRange(0, 10);
    Bar->setValue(0);
    Bar->setTextVisible(false); // a smooth bar, no percentage
    Bar->setMinimumWidth(320);
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("Cancel"));
    btnCancel->setVisible(false);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FCancelRequested = true;
        emit cancelClicked();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTask);
    layout->addWidget(Bar);
    layout->addLayout(buttons);
    // Single border: the window has the size its contents need, no more.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TProgress::SetTask(const QString &text)
{
    lblTask->setText(text);
}

void TProgress::SetRange(int minimum, int maximum)
{
    Bar->setRange(minimum, qMax(minimum, maximum));
}

void TProgress::SetPosition(int position)
{
    Bar->setValue(position);
}

void TProgress::SetCancelVisible(bool visible)
{
    btnCancel->setVisible(visible);
    btnCancel->setEnabled(true);
}

void TProgress::FormDeactivate()
{
    if (!isVisible() || isActiveWindow())
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != this)
        return;
    raise();
    activateWindow();
}

void TProgress::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        // After the activation has settled: a message box that opens meanwhile keeps it.
        QTimer::singleShot(0, this, &TProgress::FormDeactivate);
    }
}

void TProgress::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void TProgress::showEvent(QShowEvent *event)
{
    FCancelRequested = false;
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        adjustSize();
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
}

void TProgress::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    btnCancel->setVisible(false); // the next user of the window did not offer it
}
