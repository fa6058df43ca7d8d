// Ports that a test plugs and unplugs, in place of the machine's.
#pragma once

#include "serial/port_source.h"

#include <QList>
#include <algorithm>

// Ports that a test plugs and unplugs: every dialog made after usePorts() lists these, whatever
// the machine has, and hears of each plug() and unplug() as it would from udev.
class FakePorts : public PortSource
{
public:
    FakePorts() { all().append(this); }
    ~FakePorts() override { all().removeOne(this); }
    QList<PortInfo> ports() override
    {
        ++listings();
        return present();
    }
    QByteArray stamp() override { return QByteArray::number(generation()); }
    static int& generation()
    {
        static int n = 0;
        return n;
    }

    static QList<PortInfo>& present()
    {
        static QList<PortInfo> p;
        return p;
    }
    static int& listings()
    {
        static int n = 0;
        return n;
    }
    // Changes what is present; `announce` is false where no udev would say so.
    static void set(const QList<PortInfo>& ports, bool announce = true)
    {
        present() = ports;
        ++generation();
        if (announce)
            for (FakePorts* source : all())
                emit source->changed();
    }
    static void plug(const PortInfo& port, bool announce = true)
    {
        QList<PortInfo> p = present();
        p << port;
        set(p, announce);
    }
    static void unplug(const QString& name, bool announce = true)
    {
        QList<PortInfo> p = present();
        p.erase(std::remove_if(p.begin(), p.end(), [&](const PortInfo& i) { return i.name == name; }),
                p.end());
        set(p, announce);
    }

private:
    static QList<FakePorts*>& all()
    {
        static QList<FakePorts*> a;
        return a;
    }
};

inline PortInfo fakePort(const QString& name, const QString& identity = QString(),
                         const QString& description = QString())
{
    return PortInfo{name, name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name, identity,
                    description};
}
