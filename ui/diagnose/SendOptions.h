#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTimer;

// The send box's options, both off by default: "Add checksum" and "Repeat every ... ms".
// A repeat sends the text through the window's one send path; it stops at its button, at a new
// Send without the option, and as soon as the channel is closed.
class TSendOptions : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinRepeatMs = 20;
    static constexpr int MaxRepeatMs = 600000;
    // How soon a closed channel ends a repeat.
    static constexpr int WatchMs = 100;

    // send: the window's send path, false when nothing went out; open: whether a channel is open.
    TSendOptions(std::function<bool(const QByteArray &)> send, std::function<bool()> open,
                 QWidget *parent = nullptr);

    // The text as it goes out: with "*hh" appended when the option is on and it has none (the
    // digits alone after a '*' typed without them).
    QByteArray Prepare(const QString &typed) const;
    // After a Send: starts repeating the sent text when that option is on.
    void Sent(const QByteArray &text);
    void StopRepeat();
    bool Repeating() const;
    quint64 Repeats() const { return FRepeats; }

    // "$GPGGA,..." with its checksum: the XOR of the characters after the start character.
    static QByteArray WithChecksum(const QByteArray &text);

    QCheckBox *chbAddChecksum = nullptr;
    QCheckBox *chbRepeat = nullptr;
    QSpinBox *edtRepeatMs = nullptr;
    QPushButton *btnStopRepeat = nullptr;

signals:
    // An option was switched, or a repeat started or stopped.
    void changed();

private:
    void Tick();
    void ShowState();
    std::function<bool(const QByteArray &)> FSend;
    std::function<bool()> FOpen;
    QTimer *FTimer = nullptr;
    QTimer *FWatch = nullptr;
    QByteArray FText;
    quint64 FRepeats = 0;
};
