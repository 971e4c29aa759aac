#pragma once

#include "core/Comms.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Bytes written as numbers, and a frame record holding them.
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

inline TFrameRecord Record(const QByteArray &data)
{
    TFrameRecord record;
    record.length = quint16(qMin<qsizetype>(data.size(), sizeof record.data));
    memcpy(record.data, data.constData(), record.length);
    return record;
}

// The far end of a serial pair as a bootloader whose every reply a test writes: each frame that
// arrives is recorded and handed to Answer, whose result (a payload) goes back as a frame; no
// result, no reply. Runs on a thread of its own with the plain file descriptor, so that the
// program's side may block its own thread as the upload does.
class TScriptedPeer {
public:
    using Script = std::function<std::optional<QByteArray>(const QByteArray &frame)>;

    explicit TScriptedPeer(Script answer) : Answer(std::move(answer)) {}
    ~TScriptedPeer() { stop(); }

    bool start(const QString &path)
    {
        Fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (Fd < 0)
            return false;
        termios t{};
        if (::tcgetattr(Fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(Fd, TCSANOW, &t);
        }
        Thread = std::thread([this] { loop(); });
        return true;
    }
    void stop()
    {
        Stop = true;
        if (Thread.joinable())
            Thread.join();
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
    // Raw bytes to the program's side, from the peer's thread's point of view at once.
    void write(const QByteArray &bytes)
    {
        std::lock_guard lock(Mutex);
        Out += bytes;
    }
    QList<QByteArray> frames() const
    {
        std::lock_guard lock(Mutex);
        return Frames;
    }
    QByteArray raw() const
    {
        std::lock_guard lock(Mutex);
        return Raw;
    }

private:
    void loop()
    {
        TFrameAssembler assembler;
        while (!Stop) {
            flush();
            pollfd p{Fd, POLLIN, 0};
            if (::poll(&p, 1, 2) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[4096];
            const ssize_t n = ::read(Fd, buf, sizeof buf);
            if (n <= 0)
                continue;
            {
                std::lock_guard lock(Mutex);
                Raw.append(buf, n);
            }
            for (ssize_t i = 0; i < n; ++i) {
                assembler.Feed(quint8(buf[i]));
                TFrameRecord frame;
                if (!assembler.TakeFrame(frame))
                    continue;
                const QByteArray payload(reinterpret_cast<const char *>(frame.data), frame.length);
                {
                    std::lock_guard lock(Mutex);
                    Frames << payload;
                }
                if (const std::optional<QByteArray> reply = Answer(payload)) {
                    TFrameRecord r;
                    r.length = quint16(reply->size());
                    memcpy(r.data, reply->constData(), size_t(reply->size()));
                    write(EncodeFrame(r));
                }
            }
        }
        flush();
    }
    void flush()
    {
        QByteArray bytes;
        {
            std::lock_guard lock(Mutex);
            bytes.swap(Out);
        }
        qsizetype done = 0;
        while (done < bytes.size() && !Stop) {
            const ssize_t n = ::write(Fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else
                ::usleep(200);
        }
    }

    Script Answer;
    int Fd = -1;
    std::thread Thread;
    std::atomic<bool> Stop = false;
    mutable std::mutex Mutex;
    QByteArray Out;
    QByteArray Raw;
    QList<QByteArray> Frames;
};
