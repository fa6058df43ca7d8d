// The dialog as built: its widget tree, sizes, texts, panel toggle, window flags and translation.
#include "delivery/control_names.h"
#include "test_support.h"
#include "ui/notice.h"
#include "ui/scans_window.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QUrl>

// Takes the URLs the program asks the desktop to open, instead of the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class FormTest : public QObject
{
    Q_OBJECT
    DialogFixture m_fx;

    // The two port names come back as the items of m_port, in this order, in textsAndItems(). The
    // ini text is empty except in chinese(), so the other tests see the dialog as it is without
    // saved settings. Callers do not delete the result; cleanup() ends the fixture.
    Dialog* make(const QByteArray& ini = QByteArray())
    {
        return m_fx.start({QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")}, ini);
    }

private slots:
    // Qt Test calls this after each test function and each data row, also when a failed check has
    // returned early, so no dialog is carried over into the next start().
    void cleanup() { m_fx.end(); }

    // One row per widget: its object name, its class and the name of its parent widget. Layouts
    // are not widgets, so a field nested in a row layout inside the group box still has m_set as
    // its parent.
    void tree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("parent");
        const char* rows[][3] = {
            {"label", "QLabel", "Dialog"},        {"m_port", "QComboBox", "Dialog"},
            {"label_2", "QLabel", "Dialog"},      {"m_baud", "QComboBox", "Dialog"},
            {"m_state", "QLabel", "Dialog"},      {"m_open", "QPushButton", "Dialog"},
            {"m_more", "QPushButton", "Dialog"},  {"m_space", "QWidget", "Dialog"},
            {"m_set", "QGroupBox", "Dialog"},     {"label_3", "QLabel", "m_set"},
            {"m_encoding", "QComboBox", "m_set"}, {"label_4", "QLabel", "m_set"},
            {"m_prefix", "QLineEdit", "m_set"},   {"label_5", "QLabel", "m_set"},
            {"m_suffix", "QLineEdit", "m_set"},   {"label_6", "QLabel", "m_set"},
            {"m_end1", "QComboBox", "m_set"},     {"label_7", "QLabel", "m_set"},
            {"m_end2", "QComboBox", "m_set"},
        };
        // The object name is both the row's title in the test log and the first column's value. Qt
        // Test turns the C strings into QString, which the columns are declared as.
        for (auto& r : rows)
            QTest::newRow(r[0]) << r[0] << r[1] << r[2];
    }
    void tree()
    {
        QFETCH(QString, name);
        QFETCH(QString, cls);
        QFETCH(QString, parent);
        // findChild() searches the whole tree, so finding the widget says nothing about where it
        // sits. The parent is therefore compared separately below.
        QWidget* w = make()->findChild<QWidget*>(name);
        QVERIFY(w);
        // inherits() also accepts a subclass of the expected class. On failure the message is the
        // class actually found.
        QVERIFY2(w->inherits(qPrintable(cls)), w->metaObject()->className());
        QCOMPARE(w->parentWidget()->objectName(), parent);
    }

    void layoutOrder()
    {
        Dialog* d = make();
        // Turns a layout into a list of strings that can be compared in one go. An item that is
        // neither a widget nor a layout is taken as a spacer and named by its hint height, so one
        // of height 10 gives "spacer10".
        auto names = [](QLayout* l) {
            QStringList out;
            for (int i = 0; i < l->count(); ++i) {
                QLayoutItem* it = l->itemAt(i);
                if (it->widget())
                    out << it->widget()->objectName();
                else if (it->layout())
                    out << it->layout()->objectName();
                else
                    out << QStringLiteral("spacer%1").arg(it->spacerItem()->sizeHint().height());
            }
            return out;
        };
        QLayout* top = d->layout();
        QCOMPARE(top->objectName(), QStringLiteral("verticalLayout_3"));
        // m_space and m_set are listed although the panel starts folded: a hidden widget keeps its
        // item in the layout.
        QCOMPARE(names(top), QStringList({"verticalLayout_2", "m_space", "m_set"}));
        // This constraint ties the dialog's size to the layout's hint. The fixed size in
        // windowFlagsAndFixedSize() and the growing and shrinking in panelToggle() depend on it.
        QCOMPARE(top->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(top->contentsMargins(), QMargins(11, 11, 11, 11));
        auto* v2 = d->findChild<QLayout*>(QStringLiteral("verticalLayout_2"));
        QCOMPARE(names(v2), QStringList({"horizontalLayout", "horizontalLayout_2", "horizontalLayout_3"}));
        QCOMPARE(names(d->findChild<QLayout*>(QStringLiteral("horizontalLayout_3"))),
                 QStringList({"m_state", "m_open", "m_more"}));
        QLayout* set = child<QGroupBox>(d, "m_set")->layout();
        QCOMPARE(set->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(names(set),
                 QStringList({"horizontalLayout_4", "spacer10", "horizontalLayout_5", "horizontalLayout_6",
                              "spacer10", "horizontalLayout_7", "horizontalLayout_8"}));
        // The pattern is anchored only at the start, so it takes in the numbered names too, and it
        // leaves out layouts with other names.
        for (QLayout* l : d->findChildren<QLayout*>(QRegularExpression("^(vertical|horizontal)Layout")))
            QCOMPARE(l->spacing(), 6);
        for (const char* row :
             {"horizontalLayout", "horizontalLayout_2", "horizontalLayout_3", "verticalLayout_2"})
            QCOMPARE(d->findChild<QLayout*>(QLatin1String(row))->sizeConstraint(), QLayout::SetFixedSize);
        // The counterpart of the loop above: a row inside the group box keeps the default
        // constraint.
        QCOMPARE(d->findChild<QLayout*>(QStringLiteral("horizontalLayout_5"))->sizeConstraint(),
                 QLayout::SetDefaultConstraint);
    }

    // Each row gives the horizontal and vertical policy, then the minimum and maximum size.
    // Similar widgets are not interchangeable here: m_end1 is capped at a height of 20 with a
    // Fixed width policy, while m_end2 has Maximum and no height cap.
    void sizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("hp");
        QTest::addColumn<int>("vp");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        // The policies are held as int because the columns hp and vp are declared as int, and the
        // fetched type has to match the column.
        const int F = QSizePolicy::Fixed, P = QSizePolicy::Preferred, M = QSizePolicy::Minimum,
                  X = QSizePolicy::Maximum;
        // Qt's default maximum for a widget, so a row with this value in a direction expects no
        // limit there.
        const int big = 16777215;
        auto row = [](const char* n, int h, int v, QSize mn, QSize mx) {
            QTest::newRow(n) << QString::fromLatin1(n) << h << v << mn << mx;
        };
        row("label", F, P, QSize(0, 0), QSize(big, big));
        row("m_port", M, F, QSize(0, 0), QSize(999999, big));
        row("label_2", F, P, QSize(0, 0), QSize(big, big));
        row("m_baud", M, F, QSize(0, 20), QSize(999999, big));
        row("m_state", F, P, QSize(0, 0), QSize(big, big));
        row("m_open", M, F, QSize(134, 0), QSize(big, big));
        row("m_more", M, F, QSize(0, 0), QSize(30, big)); // a push button's own default policy
        row("m_space", F, P, QSize(0, 20), QSize(big, big));
        row("m_set", F, F, QSize(0, 0), QSize(big, big));
        row("label_3", F, F, QSize(0, 0), QSize(big, big));
        row("m_encoding", F, F, QSize(110, 20), QSize(big, big));
        row("label_4", F, F, QSize(0, 0), QSize(big, big));
        row("m_prefix", F, F, QSize(0, 20), QSize(110, big));
        row("m_suffix", QSizePolicy::Expanding, F, QSize(0, 20), QSize(110, big)); // class default
        row("label_6", F, P, QSize(0, 0), QSize(big, big));
        row("m_end1", F, F, QSize(90, 20), QSize(110, 20));
        row("label_7", F, P, QSize(0, 0), QSize(big, big));
        row("m_end2", X, F, QSize(90, 20), QSize(110, big));
    }
    // The enum values are cast to int because QCOMPARE wants the same type on both sides.
    void sizes()
    {
        QFETCH(QString, name);
        QFETCH(int, hp);
        QFETCH(int, vp);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QWidget* w = make()->findChild<QWidget*>(name);
        QCOMPARE(int(w->sizePolicy().horizontalPolicy()), hp);
        QCOMPARE(int(w->sizePolicy().verticalPolicy()), vp);
        QCOMPARE(w->minimumSize(), minimum);
        QCOMPARE(w->maximumSize(), maximum);
    }

    // Covers the English form, which is what make() gives without an ini. Strings are compared
    // raw, so the ampersand of a mnemonic, the leading spaces and the full-width colon all count.
    void textsAndItems()
    {
        Dialog* d = make();
        QCOMPARE(d->windowTitle(), QStringLiteral("Fyro v1.0"));
        // m_state is expected to have no text because it shows a picture; a QLabel holds one or
        // the other.
        const QPair<const char*, QString> labels[] = {
            {"label", QStringLiteral("&Port\uFF1A")},      {"label_2", QStringLiteral("&Baud\uFF1A")},
            {"label_3", QStringLiteral("Encoding\uFF1A")}, {"label_4", QStringLiteral("  Prefix\uFF1A")},
            {"label_5", QStringLiteral("  Suffix\uFF1A")}, {"label_6", QStringLiteral(" EndKey1\uFF1A")},
            {"label_7", QStringLiteral(" EndKey2\uFF1A")}, {"m_state", QString()},
        };
        for (auto& l : labels)
            QCOMPARE(child<QLabel>(d, l.first)->text(), l.second);
        QCOMPARE(child<QPushButton>(d, "m_open")->text(), QStringLiteral("&Open"));
        QCOMPARE(child<QPushButton>(d, "m_more")->text(), QStringLiteral("\uFE3E"));
        QCOMPARE(child<QGroupBox>(d, "m_set")->title(), QStringLiteral("Configurations"));
        auto items = [d](const char* name) {
            QStringList out;
            auto* box = child<QComboBox>(d, name);
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
            return out;
        };
        QCOMPARE(items("m_port"), QStringList({"ttyS0", "ttyUSB0"}));
        QCOMPARE(items("m_baud"), QStringList({"9600", "19200", "38400", "57600", "115200"}));
        QCOMPARE(items("m_encoding"), QStringList({"ANSI", "UTF8"}));
        // Both end key lists share these seven entries. The last one ends in a space, which is
        // part of the item text.
        const QStringList ends = {"-NULL-",
                                  "Enter",
                                  "Tab",
                                  QStringLiteral("\u2191"),
                                  QStringLiteral("\u2193"),
                                  QStringLiteral("\u2190"),
                                  QStringLiteral("\u2192 ")};
        QCOMPARE(items("m_end1"), ends);
        QCOMPARE(items("m_end2"), ends);
        // Must come before the comparison below: if the picture failed to load on both sides, two
        // null images would compare equal and the test would pass.
        QVERIFY(!child<QLabel>(d, "m_state")->pixmap(Qt::ReturnByValue).isNull());
        // Compared as images, since that compares the pixels.
        QCOMPARE(child<QLabel>(d, "m_state")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/radio/pic/n.png")).toImage());
    }

    // A buddy is the widget that gets the focus when the label's mnemonic is pressed, so a wrong
    // pair sends the keyboard to the wrong field.
    void buddiesAndTabOrder()
    {
        Dialog* d = make();
        const char* buddies[][2] = {{"label", "m_port"},     {"label_2", "m_baud"},
                                    {"m_state", "m_open"},   {"label_3", "m_encoding"},
                                    {"label_4", "m_prefix"}, {"label_5", "m_suffix"},
                                    {"label_6", "m_end1"},   {"label_7", "m_end2"}};
        for (auto& b : buddies)
            QCOMPARE(child<QLabel>(d, b[0])->buddy()->objectName(), QString::fromLatin1(b[1]));
        QStringList chain;
        QWidget* w = child<QWidget>(d, "m_port");
        // The focus chain is a ring that also runs through labels and containers, so only widgets
        // that take Tab focus are noted. The panel's fields count even while folded, because the
        // policy is asked and not the visibility. With fewer than nine such widgets the walk would
        // come round again and repeat names, which fails the comparison.
        for (; chain.size() < 9; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                chain << w->objectName();
        QCOMPARE(chain, QStringList({"m_port", "m_baud", "m_open", "m_more", "m_encoding", "m_prefix",
                                     "m_suffix", "m_end1", "m_end2"}));
    }

    void windowFlagsAndFixedSize()
    {
        Dialog* d = make();
        // Qt adds the title and system-menu hints to what was set (0x08004003) by itself.
        QCOMPARE(int(d->windowFlags() & ~(Qt::WindowTitleHint | Qt::WindowSystemMenuHint)), 0x08004003);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // Holds only once the window is shown and the layout has applied its fixed size, hence the
        // wait above. Equal minimum and maximum then mean that the user cannot resize it.
        QCOMPARE(d->size(), d->layout()->sizeHint());
        QCOMPARE(d->minimumSize(), d->maximumSize());
    }

    void panelToggle()
    {
        Dialog* d = make();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        auto* more = child<QPushButton>(d, "m_more");
        auto* set = child<QGroupBox>(d, "m_set");
        const QSize folded = d->size();
        // isHidden() asks for the widget's own state. isVisible(), used after the click, also
        // needs the dialog itself to be on screen.
        QVERIFY(set->isHidden() && child<QWidget>(d, "m_space")->isHidden());

        more->click();
        // The new size arrives through the event loop after the click, so the check is retried.
        // With a folded height of 120, say, it waits for more than 140.
        QTRY_VERIFY(d->size().height() > folded.height() + 20);
        QVERIFY(set->isVisible() && child<QWidget>(d, "m_space")->isVisible());
        QCOMPARE(more->text(), QStringLiteral("\uFE3D"));

        more->click();
        // Folding has to restore both width and height exactly.
        QTRY_COMPARE(d->size(), folded);
        QVERIFY(set->isHidden());
        QCOMPARE(more->text(), QStringLiteral("\uFE3E"));
    }

    void mnemonicsReachBuddies()
    {
        Dialog* d = make();
        d->show();
        // Waits for an active window, not just an exposed one, because shortcuts are only
        // delivered to the active window.
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(d, "m_baud"));
        // Alt+B has moved the focus to m_baud by now, so this check cannot pass merely because
        // m_port had the focus from the start.
        QTest::keyClick(d, Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(d, "m_port"));
    }

    // Works on the bare form in a plain QDialog, with no fixture. Retranslating puts the
    // translated lists back to their first entry, while the ports added at run time, the selected
    // port and the typed prefix stay. Code that retranslates later has to set the list choices
    // again.
    void retranslateResetsListsOnly()
    {
        QDialog host;
        Ui::Dialog form;
        form.setupUi(&host);
        form.m_port->addItem(QStringLiteral("ttyS1"));
        form.m_port->addItem(QStringLiteral("ttyS2"));
        form.m_port->setCurrentIndex(1);
        form.m_baud->setCurrentIndex(3);
        form.m_end2->setCurrentIndex(6);
        form.m_prefix->setText(QStringLiteral("P"));
        form.m_more->setText(QStringLiteral("\uFE3D"));
        form.retranslateUi(&host);
        QCOMPARE(form.m_baud->currentIndex(), 0);
        // Five and not ten: the old entries are replaced, not added to.
        QCOMPARE(form.m_baud->count(), 5);
        QCOMPARE(form.m_end2->currentIndex(), 0);
        QCOMPARE(form.m_port->currentText(), QStringLiteral("ttyS2"));
        QCOMPARE(form.m_prefix->text(), QStringLiteral("P"));
        // The glyph returns to the folded one whatever it was before, so it does not follow the
        // state of the panel.
        QCOMPARE(form.m_more->text(), QStringLiteral("\uFE3E"));
        QVERIFY(!form.m_state->pixmap(Qt::ReturnByValue).isNull());
    }

    // Bytes and text with their controls by name, and back, as the Scans window shows them and
    // its Try box reads them.
    void controlNames()
    {
        QCOMPARE(control_names::named(QByteArray("AB\r\n\x1d\0\x1b\x7f\xc3\xbc", 10)),
                 QStringLiteral("AB<CR><LF><GS><NUL><ESC><DEL><xC3><xBC>"));
        QCOMPARE(control_names::hex("AB\r\n"), QStringLiteral("41 42 0D 0A"));
        QCOMPARE(control_names::namedText(QStringLiteral("a\tb\u00fc\x1d")),
                 QStringLiteral("a<TAB>b\u00fc<GS>"));
        QCOMPARE(control_names::unnamed(QStringLiteral("A<GS>B<cr><lf><HT><x41><x1F600><FOO><CR")),
                 QString::fromUtf8("A\x1d"
                                   "B\r\n\tA\xf0\x9f\x98\x80<FOO><CR"));
    }

    // The Scans window: newest first, the bytes as read with their controls by name (and in hex),
    // what the rules made of it and the result; counts per reader; bounded; a row copied whole.
    void scansWindowRows()
    {
        ScansWindow scans([](const QString& code) { return QStringLiteral("text: ") + code; });
        const auto scan = [](int source, const QByteArray& bytes, const QString& code, Scan::Result result,
                             const QString& rule = QString()) {
            Scan s;
            s.source = source;
            s.port = source ? QStringLiteral("ttyUSB1") : QStringLiteral("ttyS0");
            s.frame = QStringLiteral("silence");
            s.arrived = QDateTime::currentDateTime();
            s.bytes = bytes;
            s.decoded = QString::fromUtf8(bytes);
            s.code = code;
            s.leftOutBy = rule;
            s.window = QStringLiteral("gedit");
            s.way = result == Scan::Result::LeftOut ? Scan::Way::None : Scan::Way::Paste;
            s.result = result;
            return s;
        };
        scans.add(scan(0, "0042\r\n", QStringLiteral("42"), Scan::Result::Delivered));
        scans.add(scan(0,
                       QByteArray("01\x1d"
                                  "10\0",
                                  6),
                       QStringLiteral("01\x1d"
                                      "10"),
                       Scan::Result::Delivered));
        scans.add(scan(1, "TEST7\r", QString(), Scan::Result::LeftOut, QStringLiteral("skip/^TEST/")));
        scans.add(scan(0, "NOBODY\r\n", QStringLiteral("NOBODY"), Scan::Result::NotTaken));
        auto* list = scans.findChild<QTreeWidget*>(QStringLiteral("m_list"));
        QCOMPARE(list->topLevelItemCount(), 4);
        const auto cell = [list](int row, int column) { return list->topLevelItem(row)->text(column); };
        QCOMPARE(cell(0, ScansWindow::Read), QStringLiteral("NOBODY<CR><LF>"));
        QCOMPARE(cell(0, ScansWindow::Result), QStringLiteral("not taken in time"));
        QCOMPARE(cell(1, ScansWindow::Reader), QStringLiteral("[reader1] ttyUSB1"));
        QCOMPARE(cell(1, ScansWindow::Result), QStringLiteral("left out: skip/^TEST/"));
        QCOMPARE(cell(2, ScansWindow::Read), QStringLiteral("01<GS>10<NUL>"));
        QCOMPARE(cell(2, ScansWindow::Code), QStringLiteral("01<GS>10"));
        QCOMPARE(cell(3, ScansWindow::Way), QStringLiteral("paste"));
        scans.findChild<QCheckBox*>(QStringLiteral("m_hex"))->setChecked(true);
        QCOMPARE(cell(3, ScansWindow::Read), QStringLiteral("30 30 34 32 0D 0A"));
        const QString counts = scans.findChild<QLabel*>(QStringLiteral("m_counts"))->text();
        QVERIFY2(counts.contains(QStringLiteral("ttyS0: read 3, delivered 2, left out 0, failed 1")),
                 qPrintable(counts));
        QVERIFY2(
            counts.contains(QStringLiteral("[reader1] ttyUSB1: read 1, delivered 0, left out 1, failed 0")),
            qPrintable(counts));
        QVERIFY(scans.rowText().startsWith(cell(0, ScansWindow::Time) + QLatin1Char('\t')));
        QCOMPARE(scans.rowText().count(QLatin1Char('\t')), ScansWindow::Columns - 1);
        QVERIFY(!list->accessibleName().isEmpty());
        scans.findChild<QLineEdit*>(QStringLiteral("m_try"))->setText(QStringLiteral("A<GS>B"));
        QCOMPARE(scans.findChild<QLabel*>(QStringLiteral("m_tried"))->text(), QStringLiteral("text: A\x1d"
                                                                                             "B"));
        for (int i = 0; i < ScansWindow::kMaxRows + 5; ++i)
            scans.add(scan(0, "X", QStringLiteral("X"), Scan::Result::Delivered));
        QCOMPARE(list->topLevelItemCount(), ScansWindow::kMaxRows);
    }

    // F1 and the tray's Help open the manual page made from docs/manual.md; About names the
    // version, the way in and the settings file.
    void helpAndAbout()
    {
        Dialog* d = make();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QTest::keyClick(d, Qt::Key_F1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY2(catcher.urls[0].toLocalFile().endsWith(QLatin1String("/manual.html")),
                 qPrintable(catcher.urls[0].toString()));
        QFile page(catcher.urls[0].toLocalFile());
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        QVERIFY(html.contains("<table>") && html.contains("<h2>The dialog and the tray</h2>"));
        QMenu* menu = d->findChild<QSystemTrayIcon*>()->contextMenu();
        QAction* about = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String("A&bout Fyro"))
                about = a;
        QVERIFY(about);
        const auto boxes = boxesDuring([about] { about->trigger(); });
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("Fyro ") + QCoreApplication::applicationVersion()),
                 qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(QDir::current().absoluteFilePath(QStringLiteral("fyro.ini"))),
                 qPrintable(boxes[0].text));
        QVERIFY(boxes[0].text.contains(QStringLiteral("Way in: ")));
    }

    // Counted texts take the plural form of their number, in English as in Chinese.
    void pluralForms()
    {
        Dialog* d = make();
        Q_UNUSED(d)
        const auto say = [](int n) {
            return QCoreApplication::translate("Dialog", "Close dropped %n code(s) that were still waiting.",
                                               nullptr, n);
        };
        QCOMPARE(say(1), QStringLiteral("Close dropped 1 code that was still waiting."));
        QCOMPARE(say(3), QStringLiteral("Close dropped 3 codes that were still waiting."));
    }

    // Open and closed are told apart by shape, not only by colour: a ring with nothing in its
    // middle against a disc; and by colour, grey against green.
    void statePicturesDifferInShape()
    {
        const QImage closed(QStringLiteral(":/radio/pic/n.png"));
        const QImage open(QStringLiteral(":/radio/pic/y.png"));
        QVERIFY(!closed.isNull() && !open.isNull());
        QCOMPARE(qAlpha(closed.pixel(12, 12)), 0);
        QCOMPARE(qAlpha(open.pixel(12, 5)), 255);
        const QRgb ring = closed.pixel(12, 2);
        const QRgb disc = open.pixel(12, 4);
        QVERIFY(qAbs(qRed(ring) - qGreen(ring)) < 10);
        QVERIFY(qGreen(disc) > qRed(disc) + 60);
    }

    // Notes that come together are both shown, each for its own time; the same text again is
    // shown once, its time begun anew.
    void notesQueue()
    {
        QWidget anchor;
        anchor.show();
        auto* notice = new Notice(&anchor);
        notice->queueText(QStringLiteral("first"), 300);
        QTest::qWait(150);
        notice->queueText(QStringLiteral("second"), 600);
        notice->queueText(QStringLiteral("second"), 600);
        QCOMPARE(notice->text(), QStringLiteral("first\n\nsecond"));
        QTRY_COMPARE(notice->text(), QStringLiteral("second"));
        QVERIFY(notice->isVisible());
        QTRY_VERIFY(notice->isHidden());
        notice->queueText(QStringLiteral("third"), 300);
        QCOMPARE(notice->text(), QStringLiteral("third"));
        QVERIFY(notice->isVisible());
    }

    void chinese_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("1 Chinese") << 1;
        QTest::newRow("2 English") << 2;
        QTest::newRow("0 English") << 0;
    }
    void chinese()
    {
        QFETCH(int, language);
        Dialog* d = make(QByteArray("[other]\nlanguage=") + QByteArray::number(language) +
                         "\n[config]\nendkey1=Tab\n");
        const bool zh = language == 1;
        auto text = [d](const char* name) { return child<QLabel>(d, name)->text(); };
        QCOMPARE(text("label"), zh ? QStringLiteral("端口(&P)：") : QStringLiteral("&Port："));
        QCOMPARE(text("label_2"), zh ? QStringLiteral("波特率(&B)：") : QStringLiteral("&Baud："));
        QCOMPARE(text("label_3"), zh ? QStringLiteral("字符编码：") : QStringLiteral("Encoding："));
        QCOMPARE(text("label_4"), zh ? QStringLiteral("前    缀：") : QStringLiteral("  Prefix："));
        QCOMPARE(text("label_5"), zh ? QStringLiteral("后    缀：") : QStringLiteral("  Suffix："));
        QCOMPARE(text("label_6"), zh ? QStringLiteral("结束键一：") : QStringLiteral(" EndKey1："));
        QCOMPARE(text("label_7"), zh ? QStringLiteral("结束键二：") : QStringLiteral(" EndKey2："));
        QCOMPARE(child<QPushButton>(d, "m_open")->text(),
                 zh ? QStringLiteral("打开(&O)") : QStringLiteral("&Open"));
        // The mnemonics the README promises hold in Chinese too.
        QCOMPARE(QKeySequence::mnemonic(child<QPushButton>(d, "m_open")->text()),
                 QKeySequence(Qt::ALT | Qt::Key_O));
        QCOMPARE(QKeySequence::mnemonic(text("label")), QKeySequence(Qt::ALT | Qt::Key_P));
        QCOMPARE(QKeySequence::mnemonic(text("label_2")), QKeySequence(Qt::ALT | Qt::Key_B));
        QCOMPARE(child<QGroupBox>(d, "m_set")->title(),
                 zh ? QStringLiteral("设  置") : QStringLiteral("Configurations"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Fyro v1.0"));
        QCOMPARE(child<QComboBox>(d, "m_baud")->itemText(0), QStringLiteral("9600"));
        QCOMPARE(child<QComboBox>(d, "m_end1")->currentText(), QStringLiteral("Tab"));
        auto* tray = d->findChild<QSystemTrayIcon*>();
        QCOMPARE(tray->toolTip(), QStringLiteral("Fyro v1.0"));
        QStringList menu;
        for (QAction* a : tray->contextMenu()->actions())
            if (a->isVisible()) // "Ask now" is there only where a reader is asked
                menu << a->text();
        QCOMPARE(menu, zh ? QStringList({"显示(&S)", "打开端口(&O)", "扫描记录(&A)…", "设置(&T)…", "帮助(&H)",
                                         "关于 Fyro(&B)", "", "退出(&Q)"})
                          : QStringList({"&Show", "&Open port", "Sc&ans…", "Se&ttings…", "&Help",
                                         "A&bout Fyro", "", "&Quit"}));
        m_fx.closeDialog();
        QVERIFY(m_fx.dir().readIni().contains("language=" + QByteArray::number(language)));
    }
};

// Widgets need a QApplication, which this macro creates before running the slots.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
