// Receipts for pasted text from the accessibility bus (AT-SPI): GTK 3 and 4, Qt and others tell
// it of every text they insert, as screen readers need. An insertion of our text by the focused
// application is proof that the paste went in, so its end keys can follow at once and never
// before. GTK 3 tells only once some client has asked for these events, so we ask, as a screen
// reader does; the registry forgets the request when we go.
#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>

class QDBusMessage;

class TextReceipts : public QObject
{
    Q_OBJECT
public:
    // Null where there is no accessibility bus (no session bus, or nobody runs one).
    static std::shared_ptr<TextReceipts> connect();
    ~TextReceipts() override;

    // Whether the process has a connection to the accessibility bus, so a receipt may come.
    bool onBus(unsigned pid);

signals:
    // The process inserted this text into one of its text fields.
    void inserted(unsigned pid, const QString& text);

private slots:
    void textChanged(const QDBusMessage& message);

private:
    explicit TextReceipts(const QDBusConnection& bus);
    unsigned pidOf(const QString& sender);

    QDBusConnection m_bus;
    QHash<QString, unsigned> m_pids; // by unique name, which the bus never hands out twice
    QSet<unsigned> m_onBus;
    QElapsedTimer m_sinceListed;
};
