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
    connect(&m_hide, &QTimer::timeout, this, &Notice::showNotes);
    connect(anchor, &QObject::destroyed, this, &QObject::deleteLater);
}

void Notice::queueText(const QString& text, int ms)
{
    if (!m_clock.isValid())
        m_clock.start();
    for (int i = m_notes.size() - 1; i >= 0; --i)
        if (m_notes[i].first == text)
            m_notes.removeAt(i);
    m_notes.append({text, m_clock.elapsed() + ms});
    showNotes();
}

void Notice::showNotes()
{
    const qint64 now = m_clock.elapsed();
    QStringList texts;
    qint64 next = -1;
    for (int i = m_notes.size() - 1; i >= 0; --i)
        if (m_notes[i].second <= now)
            m_notes.removeAt(i);
    for (const auto& note : m_notes) {
        texts << note.first;
        next = next < 0 ? note.second : qMin(next, note.second);
    }
    if (texts.isEmpty()) {
        hide();
        return;
    }
    display(texts.join(QStringLiteral("\n\n")), texts.join(QStringLiteral("  ")));
    m_hide.start(int(next - now));
}

void Notice::showText(const QString& text, int ms)
{
    m_notes.clear();
    display(text, text);
    if (ms > 0)
        m_hide.start(ms);
    else
        m_hide.stop();
}

void Notice::display(const QString& text, const QString& title)
{
    setText(text);
    // The title is not shown; it lets the window be found by what it says.
    setWindowTitle(title);
    setFixedWidth(qMax(m_anchor->frameGeometry().width(), 220));
    adjustSize();
    move(m_anchor->frameGeometry().bottomLeft() + QPoint(0, 4));
    show();
    raise();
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
