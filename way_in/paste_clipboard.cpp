/*
 * Implements the paste clipboard on top of Qt's and copies clipboard data format by format.
 */
#include "way_in/paste_clipboard.h"

#include <QClipboard>
#include <QMimeData>

QMimeData* copyOfMimeData(const QMimeData& from)
{
    auto* to = new QMimeData;
    for (const QString& format : from.formats())
        to->setData(format, from.data(format));
    return to;
}

void QtPasteClipboard::put(QMimeData* data)
{
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
}

bool QtPasteClipboard::holdsOurs() const
{
    return m_clipboard->ownsClipboard();
}

QMimeData* QtPasteClipboard::copyOfCurrent()
{
    // The clipboard owns this object and may replace it, so the caller gets a copy of its own.
    const QMimeData* current = m_clipboard->mimeData(QClipboard::Clipboard);
    return current ? copyOfMimeData(*current) : nullptr;
}
