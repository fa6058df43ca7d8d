// Where a paste's text is put: Qt's clipboard, or where that one needs the keyboard focus Fyro
// does not have while it delivers (Wayland), a clipboard the compositor lets it set without.
#pragma once

class QClipboard;
class QMimeData;

class CodeClipboard
{
public:
    virtual ~CodeClipboard() = default;
    // Puts `data` there, and takes it.
    virtual void put(QMimeData* data) = 0;
    // Whether what is there is still what we put.
    virtual bool holdsOurs() const = 0;
    // A copy of what is there now, null for nothing; the caller takes it.
    virtual QMimeData* copyOfCurrent() = 0;
};

class QtCodeClipboard : public CodeClipboard
{
public:
    explicit QtCodeClipboard(QClipboard* clipboard) : m_clipboard(clipboard) {}

    void put(QMimeData* data) override;
    bool holdsOurs() const override;
    QMimeData* copyOfCurrent() override;

private:
    QClipboard* m_clipboard;
};

// Every format of `from`, in a new object.
QMimeData* copyOfMimeData(const QMimeData& from);
