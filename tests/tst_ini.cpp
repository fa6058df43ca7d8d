// Settings files the program did not write itself: damaged, hand-edited, huge, or out of reach.
// Whatever the file holds, the program starts, and an ordinary exit leaves a file that reads
// back cleanly with all nine keys, or leaves the old file alone where it cannot write.
#include "test_support.h"
#include "ui/settings.h"

#include <QLineEdit>
#include <cstdio>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray garbage(int size)
{
    QByteArray bytes(size, '\0');
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

const QStringList kNineKeys = {"comm/baud",      "comm/port",      "config/encoding",
                               "config/endkey1", "config/endkey2", "config/prefix",
                               "config/suffix",  "other/language", "other/waittimes"};

// A file or directory nobody may write to, even root: a read-only bind mount of itself where the
// test runs in a mount namespace of its own, plain permissions otherwise.
bool makeReadOnly(const QString& place)
{
    const QByteArray path = QFile::encodeName(place);
    if (geteuid() != 0)
        return QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner);
    return ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace

class IniTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { usePorts({QStringLiteral("ttyS0")}); }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("written");

        QTest::newRow("binary garbage") << garbage(4096) << "other/waittimes" << QVariant(40000);
        QTest::newRow("garbage after good lines")
            << QByteArray("[config]\nprefix=<\n") + garbage(512) << "other/waittimes" << QVariant(40000);
        QTest::newRow("huge silence")
            << QByteArray("[other]\nwaittimes=99999999999999\n") << "other/waittimes" << QVariant(40000);
        QTest::newRow("largest silence")
            << QByteArray("[other]\nwaittimes=2147483647\n") << "other/waittimes" << QVariant(2147483647);
        QTest::newRow("most negative silence")
            << QByteArray("[other]\nwaittimes=-2147483648\n") << "other/waittimes" << QVariant(40000);
        QTest::newRow("huge language")
            << QByteArray("[other]\nlanguage=99999999999999\n") << "other/language" << QVariant(0);
        QTest::newRow("negative language")
            << QByteArray("[other]\nlanguage=-7\n") << "other/language" << QVariant(-7);
        QTest::newRow("invalid UTF-8")
            << QByteArray("[config]\nprefix=\xff\xfe\xc3(\x80\n") << "other/waittimes" << QVariant(40000);
        QTest::newRow("comma in the suffix")
            << QByteArray("[config]\nsuffix=a,b\n") << "config/suffix" << QVariant("a,b");
        QTest::newRow("commas in the prefix")
            << QByteArray("[config]\nprefix=1,2,3\n") << "config/prefix" << QVariant("1,2,3");
        QTest::newRow("comma and space")
            << QByteArray("[config]\nsuffix=a, b\n") << "config/suffix" << QVariant("a, b");
        QTest::newRow("comma and quotes")
            << QByteArray("[config]\nsuffix=a,\"b\"\n") << "config/suffix" << QVariant("a,\"b\"");
        QTest::newRow("quoted comma")
            << QByteArray("[config]\nsuffix=\"x,y\"\n") << "config/suffix" << QVariant("x,y");
        QTest::newRow("escaped comma")
            << QByteArray("[config]\nsuffix=a\\,b\n") << "config/suffix" << QVariant("a\\,b");
        QTest::newRow("list in a combo key")
            << QByteArray("[comm]\nbaud=9600, 4800\n") << "comm/baud" << QVariant("9600");
        QTest::newRow("duplicate keys") << QByteArray("[config]\nsuffix=a\nsuffix=b\n[config]\nsuffix=c\n")
                                        << "config/suffix" << QVariant();
        QTest::newRow("no section") << QByteArray("prefix=x\nwaittimes=5\n") << "other/waittimes"
                                    << QVariant(40000);
        QTest::newRow("empty") << QByteArray() << "other/language" << QVariant(0);
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QVariant, written);
        TempCwd dir;
        dir.writeIni(ini);
        runDialog(dir, QByteArray());
        QSettings back = iniIn(dir);
        QCOMPARE(back.status(), QSettings::NoError);
        for (const QString& k : kNineKeys)
            QVERIFY2(back.contains(k), qPrintable(k));
        if (written.isValid())
            QCOMPARE(back.value(key).toString(), written.toString());
    }

    // Keys the settings class cannot write back as they came ("/", "a//b", an empty name) gain
    // no junk ([General], @Invalid()), and a file is the same after a second save as after the
    // first: for these and for mutations of a real file.
    void savedFilesAreAFixedPoint_data()
    {
        QTest::addColumn<QByteArray>("ini");
        const QByteArray base = "[comm]\nport=ttyS0\nbaud=9600\n[config]\nprefix=<\nsuffix=>\nendkey1=Enter\n"
                                "[other]\nlanguage=0\nwaittimes=20000\n[rules]\n1=s/^0+//\n";
        QTest::newRow("a key /") << QByteArray("[config]\n/=x\nprefix=<\n");
        QTest::newRow("a key a//b") << QByteArray("[config]\na//b=x\n");
        QTest::newRow("a key ending in /") << QByteArray("[comm]\nx/=y\n");
        QTest::newRow("a key starting with /") << QByteArray("[other]\n/x=1\n");
        QTest::newRow("an empty key") << QByteArray("[config]\n=x\n");
        QTest::newRow("a nested key") << QByteArray("[config]\na/b=x\n");
        quint32 x = 7;
        for (int i = 0; i < 60; ++i) {
            QByteArray ini = base;
            for (int n = 0; n < 3; ++n) {
                x = x * 1103515245u + 12345u;
                const int at = int((x >> 8) % quint32(ini.size()));
                static const char bytes[] = "/=[]\n\\\"%,;#";
                ini[at] = bytes[(x >> 20) % (sizeof bytes - 1)];
            }
            QTest::newRow(qPrintable(QStringLiteral("mutation %1").arg(i))) << ini;
        }
    }
    void savedFilesAreAFixedPoint()
    {
        QFETCH(QByteArray, ini);
        TempCwd dir;
        const QByteArray once = runDialog(dir, ini);
        QVERIFY2(!once.contains("@Invalid"), once.constData());
        if (!ini.contains("General"))
            QVERIFY2(!once.contains("[General]"), once.constData());
        const QByteArray twice = runDialog(dir, QByteArray());
        QCOMPARE(twice, once);
    }

    // A prefix far longer than anyone types is still the user's, to the last character.
    void megabytePrefixIsKept()
    {
        TempCwd dir;
        const QByteArray prefix(1 << 20, 'p');
        dir.writeIni("[config]\nprefix=" + prefix + "\n");
        runDialog(dir, QByteArray(), [&](Dialog& d) {
            QCOMPARE(child<QLineEdit>(&d, "m_prefix")->text().size(), prefix.size());
        });
        QCOMPARE(iniIn(dir).value("config/prefix").toByteArray(), prefix);
    }

    // Where the name is taken by something that is not a regular file, it is neither read nor
    // written: a FIFO would hold the start forever, a device or a directory is not the user's
    // settings. The program starts on the defaults and says so.
    void notARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("directory") << "dir";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a device") << "device";
    }
    void notARegularFile()
    {
        QFETCH(QString, kind);
        TempCwd dir;
        const QString name = dir.file(QStringLiteral("fyro.ini"));
        if (kind == QLatin1String("dir"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fyro.ini")));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), name));
        QString note;
        {
            // Not through runDialog: reading a FIFO back would wait for a writer.
            const std::unique_ptr<Dialog> d = newDialog();
            d->show();
            QTest::qWait(50); // the start shows it from the event loop
            note = noticeText();
            QCOMPARE(child<QComboBox>(d.get(), "m_baud")->currentText(), QStringLiteral("9600"));
        }
        QVERIFY2(note.contains(QStringLiteral("is not a regular file")), qPrintable(note));
        const QFileInfo after(name);
        QVERIFY(kind == QLatin1String("dir") ? after.isDir() : !after.isFile() || after.isSymLink());
        if (kind == QLatin1String("fifo")) {
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(name).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
    }

    // Values a user typed with a UTF-8 editor read as they look; files with escapes or Latin-1
    // bytes read as before; and what the exit writes is the escaped, ASCII-only form.
    void handEdited_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("UTF-8") << QByteArray("[config]\nprefix=\xc3\xa9<\n") << QStringLiteral("\u00e9<");
        QTest::newRow("UTF-8, Chinese and an arrow")
            << QByteArray("[config]\nprefix=\xe6\x9d\xb1\xe4\xba\xac\nendkey1=\xe2\x86\x91\n")
            << QStringLiteral("\u6771\u4eac");
        QTest::newRow("Latin-1") << QByteArray("[config]\nprefix=\xe9<\n") << QStringLiteral("\u00e9<");
        QTest::newRow("escaped") << QByteArray("[config]\nprefix=\\x6771\\x4eac\n")
                                 << QStringLiteral("\u6771\u4eac");
        QTest::newRow("UTF-8 and escaped")
            << QByteArray("[config]\nprefix=\\x6771\xc3\xa9\n") << QStringLiteral("\u6771\u00e9");
    }
    void handEdited()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, prefix);
        TempCwd dir;
        QString seen, end1;
        const QByteArray written = runDialog(dir, ini + "[delivery]\ntypein=xterm\n", [&](Dialog& d) {
            seen = child<QLineEdit>(&d, "m_prefix")->text();
            end1 = child<QComboBox>(&d, "m_end1")->currentText();
        });
        QCOMPARE(seen, prefix);
        if (ini.contains("endkey1"))
            QCOMPARE(end1, QStringLiteral("\u2191"));
        for (char c : written)
            QVERIFY2(static_cast<unsigned char>(c) < 128, written.constData());
        QCOMPARE(iniIn(dir).value("config/prefix").toString(), prefix);
        QCOMPARE(iniIn(dir).value("delivery/typein").toString(), QStringLiteral("xterm"));
        // And the file written reads the same on the next start.
        runDialog(dir, QByteArray(), [&](Dialog& d) { seen = child<QLineEdit>(&d, "m_prefix")->text(); });
        QCOMPARE(seen, prefix);
    }

    // Hand-written UTF-8 in a group the program does not write is kept as the user wrote it.
    void otherGroupsKeepTheirUtf8()
    {
        TempCwd dir;
        const QByteArray written =
            runDialog(dir, "[config]\nprefix=\xc3\xa9\n[delivery]\ntypein=\xc3\x9cterm, xterm\n");
        QVERIFY2(written.contains("[delivery]\ntypein=\xc3\x9cterm, xterm\n"), written.constData());
        QCOMPARE(settings::openForReading(dir.file(QStringLiteral("fyro.ini")), nullptr)
                     ->value("delivery/typein")
                     .toStringList(),
                 (QStringList{QStringLiteral("\u00dcterm"), QStringLiteral("xterm")}));
    }

    void unreadableFile()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file; notARegularFile covers a file that cannot be read");
        TempCwd dir;
        dir.writeIni("[config]\nprefix=mine\n");
        QVERIFY(QFile::setPermissions(dir.file(QStringLiteral("fyro.ini")), QFileDevice::Permissions()));
        runDialog(dir, QByteArray());
        QFile::setPermissions(dir.file(QStringLiteral("fyro.ini")), QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(iniIn(dir).status() == QSettings::NoError);
    }

    void readOnly_data()
    {
        QTest::addColumn<bool>("wholeDirectory");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only directory") << true;
    }

    // Nothing can be written: the old file stays exactly as it was.
    void readOnly()
    {
        QFETCH(bool, wholeDirectory);
        TempCwd dir;
        const QByteArray old = "[config]\nprefix=mine\n[other]\nwaittimes=-5\n";
        dir.writeIni(old);
        const QString place = wholeDirectory ? dir.path() : dir.file(QStringLiteral("fyro.ini"));
        if (!makeReadOnly(place))
            QSKIP("cannot make a read-only directory here (as root the test needs a mount namespace: "
                  "run it under unshare -m)");
        QString seen, note;
        runDialog(dir, QByteArray(), [&](Dialog& d) {
            seen = child<QLineEdit>(&d, "m_prefix")->text();
            d.show();
            QTest::qWait(50); // the start shows it from the event loop
            note = noticeText();
        });
        QCOMPARE(seen, QStringLiteral("mine"));
        QCOMPARE(dir.readIni(), old);
        // Said while the dialog is up, so the choices of the run can still be kept by hand.
        QVERIFY2(note.contains(QStringLiteral("The settings cannot be saved")), qPrintable(note));
        if (geteuid() == 0)
            ::umount(QFile::encodeName(place).constData());
        else
            QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Values are text: nothing in the file is ever loaded as a Qt type, whatever it is dressed
    // as, and what is read is written back as the same text.
    void serialisedTypesAreText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("@Variant of an unknown type")
            << QByteArray("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4QFoo)")
            << QString::fromLatin1("@Variant(\0\0\0\x7f\0\0\0\x04QFoo)", 22);
        QTest::newRow("@ByteArray") << QByteArray("@ByteArray(abc)") << "@ByteArray(abc)";
        QTest::newRow("@Invalid") << QByteArray("@Invalid()") << "@Invalid()";
        QTest::newRow("quoted") << QByteArray("\"@Invalid()\"") << "@Invalid()";
        QTest::newRow("through an escape") << QByteArray("\\x40Invalid()") << "@Invalid()";
        QTest::newRow("in a list") << QByteArray("a, @Invalid()") << "a, @Invalid()";
        QTest::newRow("written for a text with @") << QByteArray("@@mine") << "@mine";
        QTest::newRow("an @ inside") << QByteArray("user@host") << "user@host";
    }
    void serialisedTypesAreText()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        TempCwd dir;
        QString prefix;
        const QByteArray written =
            runDialog(dir, "[config]\nprefix=" + value + "\nendkey2=" + value + "\n",
                      [&](Dialog& d) { prefix = child<QLineEdit>(&d, "m_prefix")->text(); });
        QCOMPARE(prefix, text);
        // Written back as text, which reads as that text again.
        QString again;
        runDialog(dir, QByteArray(), [&](Dialog& d) { again = child<QLineEdit>(&d, "m_prefix")->text(); });
        QCOMPARE(again, prefix);
        QVERIFY2(!written.contains("\nprefix=@V") && !written.contains("\nprefix=@I") &&
                     !written.contains("\nprefix=@B"),
                 written.constData());
    }

    // A full disk: the save fails and says so, and the old file stays whole (a buffered write
    // had reported success and left it empty).
    void fullDisk()
    {
        TempCwd dir;
        if (geteuid() != 0 ||
            ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a small tmpfs here (as root the test needs a mount namespace)");
        const QByteArray old = "[config]\nprefix=mine\n[other]\nwaittimes=20000\n";
        dir.writeIni(old);
        {
            QFile filler(dir.file(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'x');
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }
        std::fflush(stderr);
        const int saved = ::dup(2);
        FILE* sink = std::fopen("/dev/shm/fyro-fulldisk-stderr", "w");
        QVERIFY(sink);
        ::dup2(::fileno(sink), 2);
        runDialog(dir, QByteArray(), [&](Dialog& d) {
            child<QLineEdit>(&d, "m_prefix")->setText(QString(3000, QLatin1Char('p')));
        });
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::fclose(sink);
        QFile said(QStringLiteral("/dev/shm/fyro-fulldisk-stderr"));
        QVERIFY(said.open(QIODevice::ReadOnly));
        const QByteArray text = said.readAll();
        said.remove();
        QCOMPARE(dir.readIni(), old);
        QVERIFY2(text.contains("the settings were not saved") && text.contains("No space left"),
                 text.constData());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no draft left behind
        ::umount(QFile::encodeName(dir.path()).constData());
    }
};

QTEST_MAIN(IniTest)
#include "tst_ini.moc"
