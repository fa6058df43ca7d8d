// Typing: the text goes in as key events, then the end keys, in one stream; the clipboard is
// left alone. A code is done once its keys have reached the desktop, so one that keys stop in
// the middle of is known as cut, not taken for delivered.
#pragma once

#include "delivery/delivery_way.h"

#include <QTimer>
#include <string>

class TypeDelivery : public DeliveryWay
{
    Q_OBJECT
public:
    explicit TypeDelivery(QObject* parent = nullptr);

    void deliver(const QString& text, const QList<int>& ends) override;
    void cancel() override;

    // From the keys: none is under way any more; `reached`: they all reached the desktop, or
    // (false) the rest were lost.
    void keysOut(bool reached);

signals:
    // Keys stopped working before any of the text was in: all of it, for the clipboard.
    void keysGone(const QString& rest, const QList<int>& ends);
    // Keys stopped working when part of the code was in: the whole code, for the clipboard.
    void cut(const QString& text, const QList<int>& ends);

private:
    void typeSome();

    QTimer m_later;
    std::u32string m_text;
    std::u32string m_rest;
    QList<int> m_ends;
    bool m_waitingForKeys = false; // all sent; done once they are out
};
