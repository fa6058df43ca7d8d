// The silence framer fed poll results: the framing rule, errors, stops and oversize bursts.
#include "serial/run_delay.h"
#include "serial/silence_framer.h"

#include <QTest>
#include <random>

namespace
{

struct Code {
    QByteArray bytes;
    // Whether a NUL stood right behind the code's last byte in the block.
    bool terminated;
};

// Script letters: a run of data "d:xyz", empty polls "e:N", an error "x", the end "s" (a stop).
struct Harness {
    std::vector<Code> codes;
    QList<long long> tooLong;
    // Held by pointer so that the "s" step can destroy the framer in the middle of a script.
    std::unique_ptr<SilenceFramer> framer;

    explicit Harness(int waitTimes)
    {
        framer = std::make_unique<SilenceFramer>(
            waitTimes,
            [this](char* block, int len) {
                // The callback owns the block: it copies the bytes and then frees them with
                // delete[]. Reading block[len] is within bounds only because the framer allocates
                // at least one byte more than the code.
                codes.push_back({QByteArray(block, len), block[len] == '\0'});
                delete[] block;
            },
            [this](long long bytes) { tooLong << bytes; });
    }
    void data(const QByteArray& b) { framer->bytes(b.constData(), b.size()); }
    void empty(long long n = 1) { framer->silence(n); }
    QList<QByteArray> got() const
    {
        QList<QByteArray> out;
        for (auto& c : codes)
            out << c.bytes;
        return out;
    }
};

} // namespace

class FramerTest : public QObject
{
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("codes");
        // A code needs W + 1 empty polls: W of them count down to zero and the next one emits. So
        // with W = 3, e:4 gives the code and e:3 does not.
        QTest::newRow("three bytes then silence") << 3 << "d:abc e:4" << QStringList{"abc"};
        QTest::newRow("W empty polls are not enough") << 3 << "d:abc e:3" << QStringList{};
        // New data starts the count afresh: the three polls after "ab" use it up without emitting,
        // and "cd" sets it back to 3.
        QTest::newRow("parts within the silence join")
            << 3 << "d:ab e:3 d:cd e:1 d:e e:4" << QStringList{"abcde"};
        // The ten further polls find nothing pending and must not produce an empty code.
        QTest::newRow("two bursts, two codes")
            << 2 << "d:one e:3 e:10 d:two e:3" << QStringList{"one", "two"};
        QTest::newRow("W=1 emits on the second empty poll") << 1 << "d:x e:1" << QStringList{};
        QTest::newRow("W=1 second empty poll") << 1 << "d:x e:1 e:1" << QStringList{"x"};
        QTest::newRow("error drops what came before") << 5 << "d:bad x d:good e:6" << QStringList{"good"};
        QTest::newRow("error alone emits nothing") << 5 << "d:bad x e:100" << QStringList{};
        QTest::newRow("stop while counting down") << 5 << "d:late e:3 s" << QStringList{};
        // One silence(40001) call must do the same as 40001 calls of one poll, so the edge is
        // tried at this size as well.
        QTest::newRow("silence in one stretch equals single polls")
            << 40000 << "d:a e:40001" << QStringList{"a"};
        QTest::newRow("long stretch just short") << 40000 << "d:a e:40000" << QStringList{};
    }
    void rule()
    {
        QFETCH(int, w);
        QFETCH(QString, script);
        QFETCH(QStringList, codes);
        Harness h(w);
        for (const QString& step : script.split(' ')) {
            if (step.startsWith("d:"))
                h.data(step.mid(2).toLatin1());
            else if (step.startsWith("e:"))
                h.empty(step.mid(2).toLongLong());
            else if (step == "x")
                h.framer->readError();
            else if (step == "s")
                h.framer.reset();
        }
        QStringList got;
        for (auto& c : h.codes) {
            QVERIFY(c.terminated);
            got << QString::fromLatin1(c.bytes);
        }
        QCOMPARE(got, codes);
    }

    // A terminator ends a code and is not part of it; the silence still ends one that never
    // gets its terminator. Each read is one element of `reads`; "e" is silence enough to end.
    void terminators_data()
    {
        using F = SilenceFramer::Frame;
        // The enum travels as an int, which needs no metatype; terminators() casts it back.
        QTest::addColumn<int>("frame");
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("codes");
        using L = QList<QByteArray>;
        QTest::newRow("cr: two in one burst") << int(F::Cr) << L{"AB\rCD\r"} << L{"AB", "CD"};
        QTest::newRow("cr: the last ended by silence") << int(F::Cr) << L{"AB\rCD", "e"} << L{"AB", "CD"};
        QTest::newRow("cr: a terminator alone is no code") << int(F::Cr) << L{"\r\r", "e", "A\r"} << L{"A"};
        QTest::newRow("cr: split over reads") << int(F::Cr) << L{"A", "B\rC", "D\r"} << L{"AB", "CD"};
        // Only CR ends a code here, so each LF opens the next one, and the final LF comes out as a
        // code of its own once silence ends it.
        QTest::newRow("cr: the LF of CR LF starts the next")
            << int(F::Cr) << L{"A\r\nB\r\n", "e"} << L{"A", "\nB", "\n"};
        QTest::newRow("lf") << int(F::Lf) << L{"A\r\nB\n"} << L{"A\r", "B"};
        QTest::newRow("crlf: two in one burst") << int(F::CrLf) << L{"A\r\nB\r\n"} << L{"A", "B"};
        // A CR at the end of a read cannot be judged yet: the framer has to remember it until the
        // next read shows whether LF follows.
        QTest::newRow("crlf: CR and LF in two reads")
            << int(F::CrLf) << L{"A\r", "\nB\r", "\n"} << L{"A", "B"};
        QTest::newRow("crlf: a lone CR or LF is data") << int(F::CrLf) << L{"A\rB\nC\r\n"} << L{"A\rB\nC"};
        QTest::newRow("tab: a scanner that ends its codes with Tab")
            << int(F::Tab) << L{"A1\tB2\t", "C", "e"} << L{"A1", "B2", "C"};
        // The literals are split because a hex escape takes in every hex digit after it: "\x02A1"
        // would be read as one character.
        QTest::newRow("etx: STX dropped") << int(F::Etx)
                                          << L{"\x02"
                                               "A1\x03\x02"
                                               "B2\x03"}
                                          << L{"A1", "B2"};
        QTest::newRow("etx: STX in two reads, silence ends")
            << int(F::Etx) << L{"\x02", "A1", "e"} << L{"A1"};
        QTest::newRow("etx: STX inside a code is kept") << int(F::Etx)
                                                        << L{"A\x02"
                                                             "B\x03"}
                                                        << L{"A\x02"
                                                             "B"};
        QTest::newRow("silence: terminators are data") << int(F::Silence) << L{"A\rB\r", "e"} << L{"A\rB\r"};
    }
    void terminators()
    {
        QFETCH(int, frame);
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, codes);
        // W = 10 makes 11 empty polls the least that end a code, which is what "e" feeds below.
        Harness h(10);
        h.framer->setFrame(SilenceFramer::Frame(frame));
        for (const QByteArray& r : reads) {
            if (r == "e")
                h.empty(11);
            else
                h.data(r);
        }
        QCOMPARE(h.got(), codes);
        for (const Code& c : h.codes)
            QVERIFY(c.terminated);
        // A terminator, or the silence, must leave no bytes pending; otherwise they would turn up
        // in front of the next code.
        QCOMPARE(h.framer->pollsUntilEmit(), -1LL); // nothing left over
    }

    void nulBytesAreCounted()
    {
        Harness h(2);
        // The explicit length keeps the bytes after the NUL, here and in the comparison; a plain C
        // string would stop at "a".
        h.data(QByteArray("a\0b", 3));
        h.empty(3);
        QCOMPARE(h.codes.size(), size_t(1));
        QCOMPARE(h.codes[0].bytes, QByteArray("a\0b", 3));
    }

    // Gives the empty polls still needed, or -1 with nothing pending. With W = 10 data gives 11,
    // four polls leave 7, and seven more emit the code and bring back -1.
    void pollsUntilEmit()
    {
        Harness h(10);
        QCOMPARE(h.framer->pollsUntilEmit(), -1LL);
        h.data("z");
        QCOMPARE(h.framer->pollsUntilEmit(), 11LL);
        h.empty(4);
        QCOMPARE(h.framer->pollsUntilEmit(), 7LL);
        h.empty(7);
        QCOMPARE(h.framer->pollsUntilEmit(), -1LL);
    }

    // A burst longer than the first block is one code, whole; one longer than the longest code
    // is left out whole and told, never cut into pieces that would go in one by one.
    void longBursts()
    {
        QByteArray burst(12000, '\0');
        // A running alphabet rather than one letter, so that pieces joined in the wrong order
        // would show.
        for (int i = 0; i < burst.size(); ++i)
            burst[i] = char('A' + i % 26);
        Harness h(3);
        h.data(burst.left(7000));
        h.data(burst.mid(7000));
        h.empty(4);
        QCOMPARE(h.got(), QList<QByteArray>({burst}));
        QVERIFY(h.codes.back().terminated);

        // The limit is inclusive: a code of exactly kMaxCode bytes is delivered and nothing is
        // reported.
        const QByteArray longest(SilenceFramer::kMaxCode, 'L');
        h.data(longest);
        h.empty(4);
        QCOMPARE(h.got().last(), longest);
        QCOMPARE(h.tooLong, QList<long long>());

        for (int i = 0; i < 20; ++i)
            h.data(QByteArray(64 * 1024, 'M')); // a reader dumping 1 MiB of its memory
        h.empty(4);
        // The oversize burst must not spoil what follows: after its silence the framer takes codes
        // again.
        h.data("next");
        h.empty(4);
        QCOMPARE(h.got().size(), 3);
        QCOMPARE(h.got().last(), QByteArray("next"));
        // One report for the whole burst, made of all 20 reads: 20 × 65536 = 1310720 bytes,
        // counting those that came after the limit was passed.
        QCOMPARE(h.tooLong, QList<long long>({20LL * 64 * 1024}));
    }

    // The silence before bytes a wait returned with, from the clock and the thread's run delay
    // (ms here): time the reader waited for a processor is no silence, unless the silence had
    // run out before the bytes came.
    void silenceBeforeBytes_data()
    {
        QTest::addColumn<double>("since");
        QTest::addColumn<double>("lateSince");
        QTest::addColumn<double>("waitBegan");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("lateInWait");
        QTest::addColumn<double>("silence");
        QTest::newRow("not held") << 20.0 << 0.0 << 0.1 << 40.0 << 0.0 << 20.0;
        // Of the 150 ms, 140 were spent waiting for a processor, so 10 are silence. The wait
        // itself had 149.5 - 140 = 9.5 ms of real time, short of the limit of 40.
        QTest::newRow("held once the bytes woke it") << 150.0 << 140.0 << 0.5 << 40.0 << 140.0 << 10.0;
        QTest::newRow("held before the wait, the bytes waiting")
            << 125.0 << 120.0 << 120.5 << 40.0 << 0.0 << 5.0;
        // The wait lasted 149.5 ms, and without the 109.5 held that is 40, the whole limit. The
        // silence had therefore run out, and the full 150 counts.
        QTest::newRow("the silence ran out, then held") << 150.0 << 109.5 << 0.5 << 40.0 << 109.5 << 150.0;
        // A negative limit means that no silence can run out, so the held time is always taken
        // off: 5000 - 3 = 4997.
        QTest::newRow("an idle line, no limit") << 5000.0 << 3.0 << 0.0 << -1.0 << 3.0 << 4997.0;
    }
    void silenceBeforeBytes()
    {
        QFETCH(double, since);
        QFETCH(double, lateSince);
        QFETCH(double, waitBegan);
        QFETCH(double, limit);
        QFETCH(double, lateInWait);
        QFETCH(double, silence);
        const auto ns = [](double ms) { return qint64(ms * 1e6); };
        // The leading :: is needed, as this slot has the same name and would hide the function
        // under test. A negative limit goes in as plain -1, not scaled to nanoseconds.
        QCOMPARE(::silenceBeforeBytes(ns(since), ns(lateSince), ns(waitBegan), limit < 0 ? -1 : ns(limit),
                                      ns(lateInWait)),
                 ns(silence));
    }

    // Random poll sequences against a plain model of the same rule, one empty poll at a time.
    void matchesReferenceModel()
    {
        // The fixed seed repeats the same rounds on every run of a build, so the round number in a
        // failure is enough to find it again.
        std::mt19937 rng(20261215);
        for (int round = 0; round < 10000; ++round) {
            const int w = 1 + int(rng() % 6);
            Harness h(w);
            QList<QByteArray> model;
            QByteArray current;
            long long counter = 0;
            bool seen = false;
            const int steps = 1 + int(rng() % 30);
            for (int s = 0; s < steps; ++s) {
                const unsigned kind = rng() % 10;
                if (kind < 4) {
                    // Mostly 1 to 5 bytes, but about one time in eight up to 6000, so that long
                    // codes are mixed in with short ones.
                    QByteArray b(1 + int(rng() % (rng() % 8 == 0 ? 6000 : 5)), char('a' + rng() % 26));
                    h.data(b);
                    current += b;
                    seen = true;
                    counter = w;
                } else if (kind < 9) {
                    // From 1 to 2W + 2 polls, which falls on both sides of the W + 1 that end a
                    // code.
                    const long long n = 1 + rng() % (2 * w + 2);
                    h.empty(n);
                    // The framer gets the stretch in one call while the model walks it poll by
                    // poll, so a shortcut in the framer's counting would show as a difference.
                    for (long long i = 0; i < n; ++i) {
                        if (counter > 0)
                            --counter;
                        else if (seen) {
                            model << current;
                            current.clear();
                            seen = false;
                        }
                    }
                } else {
                    h.framer->readError();
                    // The counter may keep its value: with seen false nothing is emitted, and the
                    // next data sets it to w again.
                    current.clear();
                    seen = false;
                }
            }
            // Bytes still pending when a round ends are in neither list, so they do not count as a
            // difference.
            if (h.got() != model)
                QFAIL(qPrintable(QStringLiteral("round %1 differs").arg(round)));
        }
    }
};

QTEST_GUILESS_MAIN(FramerTest)
#include "tst_framer.moc"
