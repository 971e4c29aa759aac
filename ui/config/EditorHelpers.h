#pragma once

// What the option editors and the NMEA 2000 editors share: key presses of their text fields,
// the yellow of a typed, unsent field, and taking a list's code into the model.

#include "ui/Application.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>

#include <functional>

namespace ConfigEditing {

// Hands every typed key of a text field to its editor. The editor sees the key before the field
// does; Enter goes no further.
class TKeyPressFilter : public QObject {
public:
    TKeyPressFilter(QObject *parent, std::function<void(QLineEdit *, int)> handler)
        : QObject(parent)
        , FHandler(std::move(handler))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *edit = qobject_cast<QLineEdit *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!edit || !edit->isEnabled())
            return false;
        const int k = key->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        // Only keys that type something count, as in a key-press event; navigation does not.
        const bool typed = enter || k == Qt::Key_Backspace || k == Qt::Key_Delete
                           || (!key->text().isEmpty() && k != Qt::Key_Tab && k != Qt::Key_Backtab
                               && k != Qt::Key_Escape);
        if (!typed)
            return false;
        Guarded([&] { FHandler(edit, k); });
        return enter;
    }

private:
    std::function<void(QLineEdit *, int)> FHandler;
};

inline void setPending(QLineEdit *edit, bool pending)
{
    if (!pending) {
        edit->setPalette(QPalette());
        return;
    }
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::yellow);
    edit->setPalette(p);
}

inline bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A list without selection holds a code the list lacks (the device reported one we do not
// know): the field keeps the model's value, so the command sends back what the device has.
// A negative value goes out as 0, and the model follows, so that model and device agree.
inline void takeCode(const QComboBox *list, qint32 &field)
{
    if (list->currentIndex() >= 0)
        field = list->currentIndex();
    else if (field < 0)
        field = 0;
}

// A button's click and a list's choice run their editor through Guarded. activated: only the
// user's own choice, never a change the program makes.
template <typename O> void onClick(QAbstractButton *button, O *owner, void (O::*handler)())
{
    QObject::connect(button, &QAbstractButton::clicked, owner,
                     [owner, handler] { Guarded([&] { (owner->*handler)(); }); });
}

template <typename O> void onChoose(QComboBox *box, O *owner, void (O::*handler)())
{
    QObject::connect(box, &QComboBox::activated, owner,
                     [owner, handler] { Guarded([&] { (owner->*handler)(); }); });
}

} // namespace ConfigEditing
