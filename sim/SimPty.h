#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// The device's serial host port as a pseudo-terminal. The master stays open for the whole run,
// so that the program can open and close the slave as often as it likes.
class SimPty : public QObject {
    Q_OBJECT
public:
    explicit SimPty(QObject *parent = nullptr);
    ~SimPty() override;

    // Creates the pair and returns the slave's path, or an empty text on failure.
    QString open();
    void close();
    QString path() const { return SlavePath; }
    bool isOpen() const { return Master >= 0; }
    // Whether someone holds the slave open.
    bool clientPresent() const { return Present; }

    // Answers are queued whatever the load. Stream data goes out only while nothing waits, so
    // a slow reader never blocks the event loop; it loses stream lines instead.
    void write(const QByteArray &bytes, bool stream);
    // Room for stream data right now.
    bool canTakeStream() const;
    // The bits per second the program set on the slave (a pseudo-terminal keeps the setting
    // without carrying it out); 0 when unknown.
    qint32 lineSpeed() const;

signals:
    void received(const QByteArray &bytes);

private:
    void readMaster();
    void flushPending();
    void checkPresence();

    int Master = -1;
    QString SlavePath;
    bool Present = false;
    QByteArray Pending;
    QSocketNotifier *ReadNotifier = nullptr;
    QSocketNotifier *WriteNotifier = nullptr;
    QTimer *PresenceTimer = nullptr;
};
