#pragma once

#include <QColor>
#include <QWidget>

// A small round lamp: dark when off, lit red when on. Its tool tip says what the lamp shows,
// followed by the widget's own tool tip (advice that others set as things change).
class TLamp : public QWidget {
    Q_OBJECT
public:
    explicit TLamp(QWidget *parent = nullptr);
    bool IsOn() const { return FOn; }
    void SetOn(bool on);
    QSize sizeHint() const override { return {13, 13}; }

    void SetMeaning(const QString &meaning) { FMeaning = meaning; }
    QString Meaning() const { return FMeaning; }
    // What hovering the lamp shows: the meaning, then the advice; and the same as rich text.
    QString ToolTipText() const;
    QString ToolTipHtml() const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *event) override;

private:
    bool FOn = false;
    QString FMeaning;
};
