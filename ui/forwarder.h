// Codes sent on to an HTTP server ([forward] http=): each finished code goes into the outbox
// first, then is POSTed as JSON, one at a time and in order, and leaves the outbox only once
// the server answered 2xx. A server that does not take them is said once, and again when it
// does; meanwhile they wait, across restarts of Fyro, and are tried at a growing interval.
#pragma once

#include "delivery/outbox.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

class Forwarder : public QObject
{
    Q_OBJECT
public:
    Forwarder(const QUrl& url, const QString& outboxPath, int bound, QObject* parent = nullptr);
    // Opens the outbox and sends what an earlier run left; false, with the reason, where the
    // outbox cannot be used.
    bool start(QString* why);
    void add(const Scan& scan);
    int waiting() const { return m_outbox.size(); }

signals:
    void said(const QString& message);

private:
    void sendNext();
    void answered();

    QUrl m_url;
    Outbox m_outbox;
    QNetworkAccessManager m_net;
    QNetworkReply* m_reply = nullptr;
    QTimer m_retry;
    int m_retryMs = 500;
    bool m_toldDown = false;
    bool m_toldFailed = false;
    quint64 m_serial = 0;
    QString m_host;
};
