// Tells when another application fetches the text we hold on the clipboard, so the next code
// is not put there before the previous paste has been carried out.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class PasteWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Watches only where the platform lets it (X11); elsewhere fetched() never comes.
    explicit PasteWatch(QObject* parent = nullptr);
    ~PasteWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    // A request for the clipboard's content (not just for its list of formats) has arrived; it is
    // served by the toolkit as usual right after this.
    void fetched();

private:
    bool m_active = false;
    unsigned m_clipboard = 0; // atoms of the X server, looked up once
    unsigned m_targets = 0;
    unsigned m_timestamp = 0;
    unsigned m_multiple = 0;
};
