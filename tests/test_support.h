// Small helpers shared by the tests.
#pragma once

#include "doubles/fake_ports.h"
#include "doubles/manual_fetch_watch.h"
#include "ui/dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

// Runs a test in a fresh, empty working directory and goes back afterwards.
class TempCwd
{
public:
    TempCwd() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~TempCwd() { QDir::setCurrent(m_old); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    void writeIni(const QByteArray& content) const
    {
        QFile f(file(QStringLiteral("fyro.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray readIni() const
    {
        QFile f(file(QStringLiteral("fyro.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString m_old;
    QTemporaryDir m_dir;
};

// The ports the next dialog will list, whatever the machine has.
inline void usePorts(const QStringList& ports)
{
    QList<PortInfo> list;
    for (const QString& name : ports)
        list << fakePort(name);
    FakePorts::set(list, false);
}

// A dialog on the fake ports, with the delivery pieces given (by default none: no keys reach
// anyone, and codes go to Qt's clipboard).
inline std::unique_ptr<Dialog> newDialog(DeliveryKit keys = {})
{
    return std::make_unique<Dialog>(std::move(keys), std::make_unique<FakePorts>());
}

// The note beside the dialog while it is shown: a window of its own, found by its name.
inline QLabel* shownNotice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("m_notice") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}
// What it says (its title is its text), or nothing when it is not shown.
inline QString noticeText()
{
    QLabel* notice = shownNotice();
    return notice ? notice->windowTitle() : QString();
}

// Records, then dismisses, any modal box that comes up while `action` runs.
struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
inline QList<BoxSeen> boxesDuring(const std::function<void()>& action)
{
    QList<BoxSeen> seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << BoxSeen{box->windowTitle(), box->text(), box->icon()};
            box->accept();
        }
    });
    poll.start();
    action();
    return seen;
}

// A TCP socket listening on a free port of 127.0.0.1 with room for `backlog` connections not yet
// taken; the port in `port` (0 where it could not be made).
inline int listenOnLoopback(int backlog, int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    *port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) == 0 && ::listen(fd, backlog) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        *port = ntohs(a.sin_port);
    return fd;
}

template <typename T> T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

inline QSettings iniIn(const TempCwd& dir)
{
    return QSettings(dir.file(QStringLiteral("fyro.ini")), QSettings::IniFormat);
}

// Starts a dialog in `dir` on `ini` (written first, unless null), lets `during` act on it, ends it
// as an ordinary exit does, and returns what the settings file then holds.
inline QByteArray runDialog(const TempCwd& dir, const QByteArray& ini,
                            const std::function<void(Dialog&)>& during = {})
{
    if (!ini.isNull())
        dir.writeIni(ini);
    {
        const std::unique_ptr<Dialog> d = newDialog();
        if (during)
            during(*d);
    }
    return dir.readIni();
}

// A dialog started in a fresh working directory on `ini`, with `ports` listed. The test keeps it
// until the next start() or end(); ending it is an ordinary exit, which writes the settings file.
class DialogFixture
{
public:
    Dialog* start(const QStringList& ports, const QByteArray& ini = QByteArray(), DeliveryKit keys = {})
    {
        // The old directory goes first, so the working directory it restores is not the new one.
        end();
        m_cwd = std::make_unique<TempCwd>();
        if (!ini.isEmpty())
            m_cwd->writeIni(ini);
        usePorts(ports);
        m_dialog = newDialog(std::move(keys));
        return m_dialog.get();
    }
    Dialog* dialog() const { return m_dialog.get(); }
    const TempCwd& dir() const { return *m_cwd; }
    // Ends the dialog and keeps its directory, to look at what the exit wrote.
    void closeDialog() { m_dialog.reset(); }
    void end()
    {
        m_dialog.reset();
        m_cwd.reset();
    }

private:
    std::unique_ptr<TempCwd> m_cwd;
    std::unique_ptr<Dialog> m_dialog;
};
