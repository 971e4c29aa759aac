/*
 * Offers two options for sending a sentence: completing its checksum and repeating it at an
 * interval. Prepare turns the typed text into the bytes to send, and Sent, called with those bytes
 * after a send, starts the repeat. From then on Tick sends the stored text again through FSend,
 * while a second, faster timer watches whether the channel is still open. FTimer being active is
 * the one mark of a running repeat; ShowState derives the watch and the Stop button from it.
 */
#include "ui/diagnose/SendOptions.h"

#include "core/LineVerdict.h"
#include "ui/Application.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

// Both callbacks must be set, since they are called without a check.
TSendOptions::TSendOptions(std::function<bool(const QByteArray &)> send, std::function<bool()> open,
                           QWidget *parent)
    : QWidget(parent), FSend(std::move(send)), FOpen(std::move(open))
{
    setObjectName(QStringLiteral("SendOptions"));
    chbAddChecksum = named<QCheckBox>("chbAddChecksum", QStringLiteral("Add checksum"), this);
    chbAddChecksum->setToolTip(QStringLiteral("Appends \"*hh\" to a sentence typed without one"));
    chbRepeat = named<QCheckBox>("chbRepeat", QStringLiteral("Repeat every"), this);
    chbRepeat->setToolTip(QStringLiteral("Sends the sentence again and again, for testing an instrument's input"));
    edtRepeatMs = named<QSpinBox>("edtRepeatMs", this);
    edtRepeatMs->setRange(MinRepeatMs, MaxRepeatMs);
    edtRepeatMs->setValue(1000);
    edtRepeatMs->setSuffix(QStringLiteral(" ms"));
    edtRepeatMs->setAccelerated(true);
    btnStopRepeat = named<QPushButton>("btnStopRepeat", QStringLiteral("Stop"), this);
    btnStopRepeat->setToolTip(QStringLiteral("Stops repeating"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->addWidget(chbAddChecksum, 0, 0, 1, 3);
    grid->addWidget(chbRepeat, 1, 0);
    grid->addWidget(edtRepeatMs, 1, 1);
    grid->addWidget(btnStopRepeat, 1, 2);
    grid->setColumnStretch(1, 1);

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("RepeatTimer"));
    connect(FTimer, &QTimer::timeout, this, [this] { Guarded([this] { Tick(); }); });
    // A long interval must not outlive the connection: a new one would get the old repeat.
    FWatch = new QTimer(this);
    FWatch->setInterval(WatchMs);
    connect(FWatch, &QTimer::timeout, this, [this] {
        if (!FOpen())
            StopRepeat();
    });
    connect(btnStopRepeat, &QPushButton::clicked, this, [this] { StopRepeat(); });
    // Switching the option on starts nothing by itself; the repeat begins with the next Sent.
    connect(chbRepeat, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            StopRepeat();
    });
    connect(chbAddChecksum, &QCheckBox::toggled, this, &TSendOptions::changed);
    connect(edtRepeatMs, &QSpinBox::valueChanged, this, [this](int ms) {
        // Setting the interval of a running timer restarts its wait, so the new interval counts
        // from this change.
        if (FTimer->isActive())
            FTimer->setInterval(ms);
    });
    ShowState();
}

QByteArray TSendOptions::WithChecksum(const QByteArray &text)
{
    // After any TAG block, from the start character; a text without one gets '$' when sent.
    const QByteArrayView sentence = SentenceOf(text);
    if (sentence.isEmpty() && !text.isEmpty() && text[0] == '\\')
        return text; // a TAG block without end: nothing sure to sum
    // SentenceOf gives the tail of the text, so the difference in size is where the sentence
    // starts.
    const qsizetype start = text.size() - sentence.size();
    qsizetype from = start;
    if (from < text.size() && (text[from] == '$' || text[from] == '!'))
        ++from;
    quint8 sum = 0;
    for (qsizetype i = from; i < text.size(); ++i)
        sum ^= quint8(text[i]);
    // Two digits, padded and in upper case: for "$AB" the sum is 0x41 ^ 0x42 = 0x03, which gives
    // "$AB*03".
    return text + '*' + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

QByteArray TSendOptions::Prepare(const QString &typed) const
{
    const QByteArray text = typed.toLatin1();
    if (!chbAddChecksum->isChecked() || text.isEmpty())
        return text;
    // A '*' typed with nothing after it still lacks its digits: they are filled in.
    const QByteArrayView sentence = SentenceOf(text);
    // The lone '*' is cut off first because WithChecksum adds its own: "$AB*" becomes "$AB" and
    // then "$AB*03".
    if (sentence.endsWith('*') && sentence.indexOf('*') == sentence.size() - 1)
        return WithChecksum(text.chopped(1));
    // Digits already typed go out as they are, even when they do not match. A '*' inside the TAG
    // block does not count here.
    if (sentence.contains('*'))
        return text;
    return WithChecksum(text);
}

void TSendOptions::Sent(const QByteArray &text)
{
    // Any new send ends the old repeat first, so two texts are never repeated at once.
    FTimer->stop();
    if (chbRepeat->isChecked() && !text.isEmpty() && FOpen()) {
        FText = text;
        FRepeats = 0;
        FTimer->start(edtRepeatMs->value());
    }
    ShowState();
}

// Leaves the Repeat box as it is, so with the box still checked the next Sent starts a repeat
// again.
void TSendOptions::StopRepeat()
{
    FTimer->stop();
    ShowState();
}

bool TSendOptions::Repeating() const { return FTimer->isActive(); }

void TSendOptions::Tick()
{
    // A closed channel ends the repeat before anything would try to go out.
    if (!FOpen() || !FSend(FText)) {
        StopRepeat();
        return;
    }
    // Counts only the repeats that went out; the first send is not among them.
    ++FRepeats;
}

// Must follow each start or stop of FTimer, or the watch and the button would no longer match it.
void TSendOptions::ShowState()
{
    if (FTimer->isActive())
        FWatch->start();
    else
        FWatch->stop();
    btnStopRepeat->setEnabled(FTimer->isActive());
    emit changed();
}
