// Where a paste's text is put: Qt's clipboard, or where that one needs the keyboard focus Fyro
// does not have while it delivers (Wayland), a clipboard the compositor lets it set without.
#pragma once

class QClipboard;
class QMimeData;

class PasteClipboard
{
public:
    virtual ~PasteClipboard() = default;
    // Puts `data` there, and takes it.
    virtual void put(QMimeData* data) = 0;
    // Whether what is there is still what we put.
    virtual bool holdsOurs() const = 0;
    // A copy of what is there now, null for nothing; the caller takes it.
    virtual QMimeData* copyOfCurrent() = 0;
    // Whether the application that has the focus can read what we put here, so that a paste
    // chord reaches it; not so where the keys go one way and the clipboard another.
    virtual bool reachesFocusedApp() const = 0;
};

class QtPasteClipboard : public PasteClipboard
{
public:
    QtPasteClipboard(QClipboard* clipboard, bool reaches) : m_clipboard(clipboard), m_reaches(reaches) {}

    void put(QMimeData* data) override;
    bool holdsOurs() const override;
    QMimeData* copyOfCurrent() override;
    bool reachesFocusedApp() const override { return m_reaches; }

private:
    QClipboard* m_clipboard;
    bool m_reaches;
};

// Every format of `from`, in a new object.
QMimeData* copyOfMimeData(const QMimeData& from);
