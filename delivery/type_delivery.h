// Typing: the text goes in as key events, then the end keys, in one stream; the clipboard is
// left alone.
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

signals:
    // Keys stopped working before the text was in: what is left of it, for the clipboard.
    void keysGone(const QString& rest, const QList<int>& ends);

private:
    void typeSome();

    QTimer m_later;
    std::u32string m_rest;
    QList<int> m_ends;
};
