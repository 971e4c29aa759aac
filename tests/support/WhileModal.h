#pragma once

#include <QTimer>

// Runs act once the modal dialog that start opens is up, then lets start return.
template <typename Start, typename Act> void whileModal(Start start, Act act)
{
    QTimer::singleShot(0, [act] { act(); });
    start();
}
