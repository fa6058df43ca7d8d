/*
 * Posts finished codes to a server as JSON, one at a time, from an outbox that holds each entry
 * until the server has taken it. add() stores a code and sendNext() posts the front entry.
 * answered() then either acknowledges that entry and sends the next, or starts the timer that
 * calls sendNext() again.
 */
#include "ui/forwarder.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace
{
QString words(const char* text, int n = -1)
{
    return QCoreApplication::translate("Dialog", text, nullptr, n);
}
constexpr int kLongestRetryMs = 30000;
constexpr int kTimeoutMs = 10000;
} // namespace

Forwarder::Forwarder(const QUrl& url, const QString& outboxPath, int bound, QObject* parent)
    : QObject(parent), m_url(url), m_outbox(outboxPath, bound), m_host(QHostInfo::localHostName())
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &Forwarder::sendNext);
}

bool Forwarder::start(QString* why)
{
    if (!m_outbox.open(why))
        return false;
    sendNext();
    return true;
}

void Forwarder::add(const Scan& scan)
{
    if (scan.result == Scan::Result::Nothing || scan.result == Scan::Result::Reading || !scan.sendOn)
        return;
    QString why;
    // The flag is set only when append() fails, and answered() shares it, so a lasting outbox
    // failure is told once and not at every code.
    if (!m_outbox.append(Outbox::entryOf(scan, m_host, ++m_serial), &why) &&
        !std::exchange(m_toldFailed, true))
        emit said(words("A code could not be put in the outbox (%1): it is not sent on.").arg(why));
    if (const int dropped = m_outbox.takeDropped())
        emit said(
            words("The outbox is full: the oldest %n code(s) in it were dropped, not sent on.", dropped));
    // During a retry wait the new code just queues; sending here would cut the wait short at every
    // scan.
    if (!m_retry.isActive())
        sendNext();
}

void Forwarder::sendNext()
{
    // The front entry stays in the outbox while its request runs, so a second post now would send
    // it twice.
    if (m_reply || m_outbox.isEmpty())
        return;
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(kTimeoutMs);
    m_reply = m_net.post(request, m_outbox.front());
    connect(m_reply, &QNetworkReply::finished, this, &Forwarder::answered);
}

void Forwarder::answered()
{
    // Cleared first, because sendNext() does nothing while m_reply is set.
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    // Without an HTTP answer this is 0, and the message below gives the network error instead.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        QString why;
        if (!m_outbox.acknowledge(&why) && !std::exchange(m_toldFailed, true))
            emit said(words("The outbox could not be written (%1): a code may be sent twice.").arg(why));
        m_retryMs = 500;
        if (std::exchange(m_toldDown, false))
            emit said(words("The server at %1 takes the codes again.")
                          .arg(m_url.toDisplayString(QUrl::RemoveUserInfo)));
        sendNext();
        return;
    }
    if (!std::exchange(m_toldDown, true))
        emit said(
            words("The server at %1 does not take the codes (%2): they wait in the outbox, and are sent when "
                  "it does.")
                .arg(m_url.toDisplayString(QUrl::RemoveUserInfo),
                     status ? QStringLiteral("HTTP %1").arg(status) : reply->errorString()));
    // Failures after a success wait 500, 1000, 2000, 4000, 8000, 16000 and then 30000 ms each
    // time.
    m_retry.start(m_retryMs);
    m_retryMs = qMin(m_retryMs * 2, kLongestRetryMs);
}
