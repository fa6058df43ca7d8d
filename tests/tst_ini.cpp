// Settings files the program did not write itself: damaged, hand-edited, huge, or out of reach.
// Whatever the file holds, the program starts, and an ordinary exit leaves a file that reads
// back cleanly with all nine keys, or leaves the old file alone where it cannot write.
#include "test_support.h"

#include <QLineEdit>
#include <sys/mount.h>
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

    // Where the name is taken by something that is not a file, nothing can be read or written:
    // the program starts on the defaults and the directory is still there afterwards.
    void nameTakenByADirectory()
    {
        TempCwd dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("fyro.ini")));
        runDialog(dir, QByteArray());
        QVERIFY(QFileInfo(dir.file(QStringLiteral("fyro.ini"))).isDir());
    }

    void unreadableFile()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file; nameTakenByADirectory covers a file that cannot be read");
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
        QString seen;
        runDialog(dir, QByteArray(), [&](Dialog& d) { seen = child<QLineEdit>(&d, "m_prefix")->text(); });
        QCOMPARE(seen, QStringLiteral("mine"));
        QCOMPARE(dir.readIni(), old);
        if (geteuid() == 0)
            ::umount(QFile::encodeName(place).constData());
        else
            QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_MAIN(IniTest)
#include "tst_ini.moc"
