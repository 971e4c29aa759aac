#pragma once

#include <QString>

#include <stdexcept>

// A file problem: missing, unreadable, or not what it should be. Carries the text the user sees.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};
