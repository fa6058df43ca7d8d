#include "notice.h"

// A window of its own that is the anchor's child: under Wayland a window without a parent is a
// toplevel, which the compositor gives the keyboard focus, so keys meant for the application
// would land in the note. With the anchor as parent it is a popup beside it that takes none.
Notice::Notice(QWidget* anchor)
    : QLabel(anchor, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_anchor(anchor)
{
    setObjectName(QStringLiteral("m_notice"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWordWrap(true);
    setMargin(6);
    setFrameShape(QFrame::Box);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &Notice::showNext);
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
}

void Notice::queueText(const QString& text, int ms)
{
    for (const auto& queued : m_queued)
        if (queued.first == text)
            return;
    if (isVisible() && m_hide.isActive() && this->text() != text) {
        m_queued.append({text, ms});
        return;
    }
    showText(text, ms);
}

void Notice::showNext()
{
    if (m_queued.isEmpty()) {
        hide();
        return;
    }
    const auto next = m_queued.takeFirst();
    showText(next.first, next.second);
}

void Notice::showText(const QString& text, int ms)
{
    setText(text);
    // The title is not shown; it lets the window be found by what it says.
    setWindowTitle(text);
    setFixedWidth(qMax(m_anchor->frameGeometry().width(), 220));
    adjustSize();
    move(m_anchor->frameGeometry().bottomLeft() + QPoint(0, 4));
    show();
    raise();
    if (ms > 0)
        m_hide.start(ms);
    else
        m_hide.stop();
}

Balloons::Balloons(QSystemTrayIcon* icon) : QObject(icon), m_icon(icon)
{
    m_up.setSingleShot(true);
    connect(&m_up, &QTimer::timeout, this, &Balloons::showNext);
}

void Balloons::show(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon kind, int ms)
{
    for (const Balloon& queued : m_queued)
        if (queued.text == text)
            return;
    m_queued.append({title, text, kind, ms});
    if (!m_up.isActive())
        showNext();
}

void Balloons::showNext()
{
    if (m_queued.isEmpty())
        return;
    const Balloon next = m_queued.takeFirst();
    m_icon->showMessage(next.title, next.text, next.kind, next.ms);
    m_up.start(next.ms);
}
