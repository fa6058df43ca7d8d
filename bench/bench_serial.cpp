// Benchmarks of the reader worker on a pseudo-terminal:
//  - processor time while the port is open and idle, against a loop that spins on empty reads;
//  - time from the last byte written to the hand-over of the code, minus the silence.
// Prints a markdown table.   bench_serial [SECONDS]
#include "../tests/pty_line.h"
#include "serial/port_control.h"
#include "serial/serial_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor share of one core used by everything in the process during `seconds` of idling.
double idleShare(double seconds, const std::function<void()>& start, const std::function<void()>& stop)
{
    start();
    QThread::msleep(200); // settle
    const double c0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(unsigned(seconds * 1000));
    const double used = cpuSeconds() - c0;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    stop();
    return 100.0 * used / elapsed;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;

    // Fyro's worker, open and idle.
    PtyLine line;
    QSerialPort port;
    SerialThread worker;
    worker.setSerialPort(&port);
    worker.setWaitTimes(40000);
    const double fyro = idleShare(
        seconds,
        [&] {
            port_control::openPort(port, line.path(), QStringLiteral("9600"));
            worker.startReading();
        },
        [&] {
            worker.stopThread();
            worker.join();
            port.close();
        });

    // A loop that reads the same line without waiting, as fast as empty reads return.
    PtyLine line2;
    std::atomic<bool> spin{true};
    std::thread spinner;
    long long polls = 0;
    const double spinning = idleShare(
        seconds,
        [&] {
            spinner = std::thread([&] {
                const int fd =
                    ::open(line2.path().toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
                char chunk[5000];
                while (spin.load()) {
                    (void)!::read(fd, chunk, sizeof chunk); // the result is of no use to a spinning loop
                    ++polls;
                }
                ::close(fd);
            });
        },
        [&] {
            spin = false;
            spinner.join();
        });

    // Latency: last byte written to the code handed over, minus the 40 ms silence.
    std::vector<double> lateMs;
    QElapsedTimer clock;
    qint64 sentAt = 0;
    QObject::connect(&worker, &SerialThread::sig_sendCode, &app, [&](char* str, int) {
        lateMs.push_back(double(clock.nsecsElapsed() - sentAt) / 1e6 - 40.0);
        delete[] str;
    });
    port_control::openPort(port, line.path(), QStringLiteral("9600"));
    worker.startReading();
    clock.start();
    for (int i = 0; i < 50; ++i) {
        sentAt = clock.nsecsElapsed();
        line.write("4006381333931");
        const size_t want = size_t(i + 1);
        while (lateMs.size() < want && clock.nsecsElapsed() - sentAt < 1000000000LL)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(20);
    }
    worker.stopThread();
    worker.join();
    port.close();

    const double pollsPerMs = double(polls) / (seconds * 1000.0);
    std::printf("| measure | Fyro | spinning on empty reads | goal |\n|---|---|---|---|\n");
    std::printf("| CPU while open and idle, %% of a core (%.0f s) | %.3f | %.1f | <= 0.1 |\n", seconds, fyro,
                spinning);
    std::printf("| 40000 empty polls last | 40 ms (1 us each) | %.2f ms | |\n", 40000.0 / pollsPerMs);
    std::printf("| last byte to code, minus silence, median ms (%zu codes) | %.3f | | <= 1 |\n",
                lateMs.size(), lateMs.empty() ? -1.0 : percentile(lateMs, 0.5));
    std::printf("| same, p99 ms | %.3f | | |\n", lateMs.empty() ? -1.0 : percentile(lateMs, 0.99));
    return 0;
}
