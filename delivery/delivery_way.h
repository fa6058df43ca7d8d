// One way of bringing a code's text into the focused application: pasting it, or typing it. The
// queue above hands over one text at a time and waits for done(); it knows nothing of how.
#pragma once

#include <QList>
#include <QObject>

class KeyInjector;

class DeliveryWay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setKeys(KeyInjector* keys) { m_keys = keys; }

    // Brings `text` in, then sends the end keys (indices of the end-key list, in order), and
    // emits done() once the text is in and the end keys are sent, or once the text has been
    // given up on.
    virtual void deliver(const QString& text, const QList<int>& ends) = 0;
    // Drops the delivery under way: nothing more of it is sent, and done() does not come.
    virtual void cancel() = 0;

signals:
    void done(bool delivered);

protected:
    KeyInjector* m_keys = nullptr;
};
