/*
 * Reads a scanner that acts as a keyboard straight from its Linux event device and turns its key
 * events into text for the framer. open() resolves the port to a device and takes it exclusively,
 * probe() only tests whether it can be read, and findScanner() listens to the typing devices until
 * BurstWatch recognises a scan. An InputLine then works on the open descriptor: fill() reads
 * events, take() turns them into m_text, and drain() hands that over. When the kernel reports lost
 * events, the damaged code is skipped and the framer told.
 */
#include "serial/input_line.h"

#include "serial/silence_framer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace input_device
{
namespace
{
QString said(const char* text)
{
    return QCoreApplication::translate("Dialog", text);
}

// The USB identity the system gives an event device, from sysfs: "05e0:1200", or empty.
QString identityOf(const QString& path)
{
    // Links are followed first, so a by-id name that points to event5 is looked up in sysfs as
    // event5.
    const QString event = QFileInfo(QFileInfo(path).canonicalFilePath()).fileName();
    const QString id = QStringLiteral("/sys/class/input/%1/device/id/").arg(event);
    QFile vendor(id + QStringLiteral("vendor")), product(id + QStringLiteral("product"));
    if (!vendor.open(QIODevice::ReadOnly) || !product.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(vendor.readAll().trimmed() + ':' + product.readAll().trimmed()).toLower();
}

QString accessRule(const QString& identity)
{
    // An empty identity splits into one part, not two, and gets the general advice instead of a
    // rule with blanks in it.
    const QStringList id = identity.split(QLatin1Char(':'));
    if (id.size() != 2)
        return said("a udev rule that tags the scanner uaccess (see the manual)");
    return QStringLiteral("SUBSYSTEM==\"input\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                          "TAG+=\"uaccess\"")
        .arg(id[0], id[1]);
}

bool hasTypingKeys(int fd)
{
    // One bit for each key code: with 64-bit longs and a KEY_MAX of 767 that makes 767 / 64 + 1 =
    // 12 words. KEY_A, code 30, is bit 30 of word 0.
    unsigned long bits[KEY_MAX / (8 * sizeof(unsigned long)) + 1] = {};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits) < 0)
        return false;
    const auto has = [&bits](int key) {
        return bits[key / (8 * sizeof(unsigned long))] >> (key % (8 * sizeof(unsigned long))) & 1;
    };
    return has(KEY_1) || has(KEY_A);
}

// The event device of a USB identity that types: scanners show several (keys, consumer keys).
QString findById(const QString& identity)
{
    const QDir dir(QStringLiteral("/dev/input"));
    for (const QString& name : dir.entryList({QStringLiteral("event*")}, QDir::System)) {
        const QString path = dir.filePath(name);
        if (identityOf(path) != identity)
            continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool types = fd >= 0 && hasTypingKeys(fd);
        if (fd >= 0)
            ::close(fd);
        if (types || fd < 0)
            return path; // where it cannot be opened, the failure to open it says why
    }
    return QString();
}
} // namespace

bool isInputPort(const QString& port)
{
    return port.startsWith(QLatin1String("input:")) || port.startsWith(QLatin1String("/dev/input/"));
}

namespace
{
// The event device the port names; empty, with why, where no such device is plugged in.
QString deviceOf(const QString& port, QString* why)
{
    const QString named = port.startsWith(QLatin1String("input:")) ? port.mid(6) : port;
    // A full path is taken as it stands; whether it exists shows when the caller opens it.
    if (named.startsWith(QLatin1Char('/')))
        return named;
    const QString path = findById(named.toLower());
    if (path.isEmpty())
        *why = said("no input device %1 is plugged in").arg(named.toLower());
    return path;
}
} // namespace

Device open(const QString& port, QString* why)
{
    Device d;
    d.path = deviceOf(port, why);
    if (d.path.isEmpty())
        return d;
    d.fd = ::open(QFile::encodeName(d.path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (d.fd < 0) {
        // Kept at once, because composing the message reads sysfs files and that can change errno.
        const int error = errno;
        *why = error == EACCES
                   ? said("Fyro may not read %1. This rule gives the user at the seat this scanner "
                          "alone: %2, in /etc/udev/rules.d/70-fyro-scanner.rules; then plug it in again")
                         .arg(d.path, accessRule(identityOf(d.path)))
                   : QString::fromLocal8Bit(std::strerror(error));
        return d;
    }
    struct stat st = {};
    // Only a real device is taken from the desktop; a stand-in has no such ioctl.
    if (::fstat(d.fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        // With the grab, events reach this descriptor alone, so a scan is not also typed into the
        // focused window. A device that cannot be grabbed counts as not opened.
        if (::ioctl(d.fd, EVIOCGRAB, 1) != 0) {
            *why = errno == EBUSY ? said("another program has taken %1 for itself").arg(d.path)
                                  : QString::fromLocal8Bit(std::strerror(errno));
            ::close(d.fd);
            // The descriptor is closed already; -1 keeps close() from closing that number again.
            d.fd = -1;
            return d;
        }
        d.grabbed = true;
    }
    return d;
}

// Returns an empty string where the device can be read, else the reason. It does not try the grab,
// so a device held by another program passes here and is refused in open().
QString probe(const QString& port)
{
    QString why;
    const QString path = deviceOf(port, &why);
    if (path.isEmpty())
        return why;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return QString();
    }
    return errno == EACCES ? said("Fyro may not read %1; add: %2").arg(path, accessRule(identityOf(path)))
                           : QString::fromLocal8Bit(std::strerror(errno));
}

void close(Device& device)
{
    if (device.fd >= 0) {
        if (device.grabbed)
            ::ioctl(device.fd, EVIOCGRAB, 0);
        ::close(device.fd);
    }
    // Back to the defaults, so the old descriptor number and grab flag are not used again.
    device = Device();
}
// Counts the presses in an unbroken fast run, separately for each device so that two keyboards do
// not add up to one burst. A gap of more than 25 ms starts a new run, in which the present key is
// the first.
bool BurstWatch::press(int device, long long us, int code)
{
    // A hand types a key in 60 ms at best; a scanner sends one every few.
    constexpr long long kFastUs = 25000;
    constexpr int kKeys = 6;
    Keys& k = m_keys[device];
    if (k.count == 0 || us - k.last > kFastUs)
        k.count = 0;
    k.last = us;
    ++k.count;
    // The end key is counted too: six digits 5 ms apart and then Enter make 7, which is more than
    // 6 and a scan. Five digits and Enter make 6 and are not.
    return (code == KEY_ENTER || code == KEY_KPENTER || code == KEY_TAB) && k.count > kKeys;
}

// Blocks the caller until a scan is seen or the time is up. `unreadable` must not be null; it
// receives the number of devices refused for lack of permission, so that finding nothing can be
// explained.
Found findScanner(int seconds, int* unreadable)
{
    *unreadable = 0;
    QList<int> fds;
    QStringList paths;
    const QDir dir(QStringLiteral("/dev/input"));
    for (const QString& name : dir.entryList({QStringLiteral("event*")}, QDir::System)) {
        // Read, never taken: the keyboard goes on typing as before while Fyro listens.
        const int fd =
            ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *unreadable += errno == EACCES ? 1 : 0;
            continue;
        }
        if (!hasTypingKeys(fd)) {
            ::close(fd);
            continue;
        }
        // Both lists grow together: index i stands for the same device in fds, in paths and in the
        // burst watch.
        fds << fd;
        paths << dir.filePath(name);
    }
    Found found;
    BurstWatch watch;
    QElapsedTimer time;
    time.start();
    while (found.path.isEmpty() && !fds.isEmpty() && time.elapsed() < seconds * 1000LL) {
        std::vector<pollfd> polls;
        for (int fd : fds)
            polls.push_back({fd, POLLIN, 0});
        // Wakes at least every 200 ms to look at the time limit, which may thus be passed by about
        // that much.
        if (::poll(polls.data(), polls.size(), 200) <= 0)
            continue;
        for (int i = 0; i < fds.size() && found.path.isEmpty(); ++i) {
            input_event events[64];
            // Tried on each device, ready or not; a non-blocking one with nothing to give returns
            // -1, and the loop below is then not entered.
            const ssize_t n = ::read(fds[i], events, sizeof events);
            // Only value 1, a press, counts. Releases (0) and auto-repeat (2) would inflate the
            // run, and a key held down could look like a burst.
            for (ssize_t e = 0; n > 0 && e < n / ssize_t(sizeof(input_event)); ++e)
                if (events[e].type == EV_KEY && events[e].value == 1 &&
                    watch.press(i,
                                (long long)events[e].input_event_sec * 1000000 + events[e].input_event_usec,
                                events[e].code))
                    found.path = paths[i];
        }
    }
    for (int fd : fds)
        ::close(fd);
    if (found.path.isEmpty())
        return found;
    found.identity = identityOf(found.path);
    QFile nameFile(QStringLiteral("/sys/class/input/%1/device/name").arg(QFileInfo(found.path).fileName()));
    if (nameFile.open(QIODevice::ReadOnly))
        found.name = QString::fromUtf8(nameFile.readAll().trimmed());
    // Event numbers can change when devices are plugged in again, while a by-id link keeps its
    // name; hence the link to this device is returned as well.
    const QDir byId(QStringLiteral("/dev/input/by-id"));
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files))
        if (link.canonicalFilePath() == found.path)
            found.byId = link.absoluteFilePath();
    return found;
}

} // namespace input_device

InputLine::InputLine(int fd, const QString& layout) : m_fd(fd), m_keys(layout) {}

bool InputLine::fill()
{
    input_event events[64];
    for (;;) {
        const ssize_t n = ::read(m_fd, events, sizeof events);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_gone = true; // unplugged (ENODEV), or the stand-in's writer went away
            break;
        }
        if (n < 0)
            break;
        for (size_t i = 0; i < size_t(n) / sizeof(input_event); ++i)
            take(events[i]);
    }
    // A loss alone is reason enough to call drain(), which has to report it even when no text is
    // left.
    return !m_text.isEmpty() || m_dropped;
}

void InputLine::take(const input_event& e)
{
    // One count of microseconds: 2 s and 500 us give 2000500. The cast comes before the
    // multiplication, so the product is made in 64 bits.
    const long long at = (long long)e.input_event_sec * 1000000 + e.input_event_usec;
    // The kernel's buffer overflowed and events are missing. Text not yet drained is thrown away,
    // and what follows is skipped until a pause or an Enter, as it may be the rest of the same
    // code.
    if (e.type == EV_SYN && e.code == SYN_DROPPED) {
        m_keys.lost();
        m_text.clear();
        m_dropped = m_skipping = true;
        m_lastKeyUs = at;
        return;
    }
    if (e.type != EV_KEY)
        return;
    // Compared before m_lastKeyUs moves on, or the gap would be zero. The key that ends the pause
    // is itself kept, as the first of a new code.
    if (m_skipping && at - m_lastKeyUs >= kPauseUs)
        m_skipping = false;
    m_lastKeyUs = at;
    // m_keys is given the releases too, and the keys being skipped; only their text is left out.
    const QByteArray text = m_keys.key(e.code, e.value);
    if (!m_skipping)
        m_text += text;
    else if (text == "\r")
        m_skipping = false; // the broken code's end: the next key begins a code
}

LineSource::Drained InputLine::drain(SilenceFramer& framer, char* chunk, int size)
{
    Q_UNUSED(chunk);
    Q_UNUSED(size);
    // The error goes first: m_text was cleared at the loss, so what it holds now came later and
    // must not be joined to the broken code. Several losses between two drains are reported as
    // one.
    if (std::exchange(m_dropped, false)) {
        framer.readError(); // what had come of the code is part of one that lost keys
        m_told = true;
    }
    if (!m_text.isEmpty())
        framer.bytes(m_text.constData(), int(m_text.size()));
    m_text.clear();
    // Text read before the device went has been handed over by now, so ending the line here loses
    // none of it.
    return m_gone ? Broken : Read;
}
