/*
 * Shows finished codes as rows, newest first, with counts per reader above them and a field for
 * trying a code below. add() fills a row, drops the oldest beyond the limit and updates the
 * counts, which showCounts() writes out again whenever they or the number waiting change. The
 * bytes as read stay with their row, so the hex switch can redraw what is already listed. Holding
 * is only reported by a signal, and trying a code is left to the function given to the
 * constructor.
 */
#include "ui/scans_window.h"

#include "delivery/control_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
QString text(const char* source)
{
    return QCoreApplication::translate("Dialog", source);
}

constexpr int kBytesRole = Qt::UserRole; // the bytes as read, for the hex view

// Source 0 gives the port alone; source 2 on ttyUSB0 gives "[reader2] ttyUSB0". add() also uses
// this text as the key for the counts, so a change to it changes how codes are grouped.
QString readerName(const Scan& scan)
{
    const QString port = scan.port.isEmpty() ? text("the dialog's port") : scan.port;
    return scan.source ? QStringLiteral("[reader%1] %2").arg(scan.source).arg(port) : port;
}
// What the format found: the symbology, the fields, what is wrong with them.
QString formatOf(const Scan& scan)
{
    QStringList parts;
    if (!scan.symbology.isEmpty()) {
        // A symbology without a known name is shown by its identifier as it came, so it is not
        // lost from the column.
        const QString name = gs1::symbologyName(scan.symbology);
        parts << (name.isEmpty() ? scan.symbology : name);
    }
    QString fields;
    // Fields run together without a separator, each led by its identifier in brackets: 10 with ABC
    // and 21 with 7 give "(10)ABC(21)7".
    for (const gs1::Field& f : scan.fields)
        fields += QLatin1Char('(') + f.ai + QLatin1Char(')') + control_names::namedText(f.value);
    if (!fields.isEmpty())
        parts << fields;
    parts << scan.faults;
    return parts.join(QStringLiteral("; "));
}
} // namespace

ScansWindow::ScansWindow(std::function<QString(const QString& code)> tryCode, QWidget* parent)
    : QWidget(parent, Qt::Window), m_tryCode(std::move(tryCode))
{
    setObjectName(QStringLiteral("m_scans"));
    setWindowTitle(text("Fyro: scans"));
    // Open or not, it never keeps Fyro running once the dialog is closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_counts = new QLabel(text("No code yet."), this);
    m_counts->setObjectName(QStringLiteral("m_counts"));
    m_counts->setAccessibleName(text("Counts per reader"));
    m_counts->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("m_list"));
    m_list->setAccessibleName(text("Recent codes, newest first"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Labels are placed by position, so their order has to match the column numbers add() writes
    // to; rowText() copies the cells in that order too.
    m_list->setHeaderLabels({text("Time"), text("Reader"), text("Read"), text("Frame"), text("Decoded"),
                             text("Format"), text("Code"), text("Window"), text("Way"), text("Result")});
    m_list->header()->setStretchLastSection(true);

    m_hex = new QCheckBox(text("Bytes in &hex"), this);
    m_hex->setObjectName(QStringLiteral("m_hex"));
    // Rows already listed are redrawn as well, so the column never mixes the two forms.
    connect(m_hex, &QCheckBox::toggled, this, [this] {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            showBytes(m_list->topLevelItem(i));
    });
    m_hold = new QCheckBox(text("H&old: codes wait until this is cleared"), this);
    m_hold->setObjectName(QStringLiteral("m_hold"));
    connect(m_hold, &QCheckBox::toggled, this, &ScansWindow::holdChanged);
    auto* copy = new QPushButton(text("&Copy row"), this);
    copy->setObjectName(QStringLiteral("m_copy"));
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(rowText()); });
    // The key goes through the button's click, so both ways of copying end in the same rowText().
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_list);
    connect(copyKey, &QShortcut::activated, copy, &QPushButton::click);

    auto* tryLabel = new QLabel(text("&Try a code:"), this);
    m_try = new QLineEdit(this);
    m_try->setObjectName(QStringLiteral("m_try"));
    m_try->setPlaceholderText(text("controls as <CR>, <LF>, <GS>, <TAB>"));
    tryLabel->setBuddy(m_try);
    m_tried = new QLabel(this);
    m_tried->setObjectName(QStringLiteral("m_tried"));
    m_tried->setAccessibleName(text("What the code would become"));
    m_tried->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A code may hold something that looks like markup; as plain text it appears character by
    // character instead of being rendered.
    m_tried->setTextFormat(Qt::PlainText);
    connect(m_try, &QLineEdit::textChanged, this, &ScansWindow::tryNow);

    auto* switches = new QHBoxLayout;
    switches->addWidget(m_hex);
    switches->addWidget(m_hold);
    switches->addStretch();
    switches->addWidget(copy);
    auto* trying = new QHBoxLayout;
    trying->addWidget(tryLabel);
    trying->addWidget(m_try, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_counts);
    layout->addWidget(m_list, 1);
    layout->addLayout(switches);
    layout->addLayout(trying);
    layout->addWidget(m_tried);
    resize(900, 420);
}

void ScansWindow::add(const Scan& scan)
{
    auto* item = new QTreeWidgetItem;
    item->setText(Time, scan.arrived.toString(QStringLiteral("HH:mm:ss.zzz")));
    item->setText(Reader, readerName(scan));
    // Kept raw beside the shown text, because showBytes() needs the bytes themselves each time the
    // form is switched.
    item->setData(Read, kBytesRole, scan.bytes);
    item->setText(Frame, scan.frame);
    item->setText(Decoded, control_names::namedText(scan.decoded));
    item->setText(Fields, formatOf(scan));
    item->setToolTip(Fields, item->text(Fields));
    item->setText(Code, control_names::namedText(scan.code));
    item->setText(Window, scan.window);
    item->setText(Way, scan.wayText());
    item->setText(Result, scan.resultText());
    showBytes(item);
    m_list->insertTopLevelItem(0, item);
    // New rows go in at the top, so the last one is the oldest. Taking an item out of the tree
    // hands over its ownership, hence the delete.
    while (m_list->topLevelItemCount() > kMaxRows)
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);

    // The totals are kept apart from the rows and go on counting codes whose rows have been
    // dropped.
    m_byReader[readerName(scan)].add(scan.result);
    showCounts();
}

void ScansWindow::showBytes(QTreeWidgetItem* item) const
{
    const QByteArray bytes = item->data(Read, kBytesRole).toByteArray();
    item->setText(Read, m_hex->isChecked() ? control_names::hex(bytes) : control_names::named(bytes));
}

void ScansWindow::showCounts()
{
    QStringList lines;
    for (auto it = m_byReader.cbegin(); it != m_byReader.cend(); ++it)
        lines << text("%1: read %2, delivered %3, left out %4, failed %5")
                     .arg(it.key())
                     .arg(it->read)
                     .arg(it->delivered)
                     .arg(it->leftOut)
                     .arg(it->failed);
    // The line about waiting codes comes last and is left out at zero. The number is passed
    // separately so that the translation can choose the plural form.
    if (m_waiting > 0)
        lines << QCoreApplication::translate("Dialog", "%n code(s) waiting", nullptr, m_waiting);
    m_counts->setText(lines.join(QLatin1Char('\n')));
}

void ScansWindow::setWaiting(int waiting)
{
    // Stores the new number and compares the old one with it: going from 3 to 3 leaves the label
    // alone, from 3 to 2 writes it again.
    if (std::exchange(m_waiting, waiting) != waiting)
        showCounts();
}

void ScansWindow::showHeld(bool held)
{
    // Sets the box to match a state decided elsewhere. Unless its signals were blocked,
    // setChecked() would raise holdChanged() as if the user had clicked.
    const QSignalBlocker quiet(m_hold);
    m_hold->setChecked(held);
}

QString ScansWindow::rowText() const
{
    // With no current row the newest one is taken; an empty list gives an empty string. Cells are
    // copied as shown, so the bytes come out in hex when that is switched on.
    const QTreeWidgetItem* item = m_list->currentItem() ? m_list->currentItem() : m_list->topLevelItem(0);
    if (!item)
        return QString();
    QStringList cells;
    for (int c = 0; c < Columns; ++c)
        cells << item->text(c);
    return cells.join(QLatin1Char('\t'));
}

void ScansWindow::tryNow()
{
    // Runs at each change of the field. An empty field, or no function to ask, clears the answer.
    // Otherwise control names such as <CR> are turned back into the characters before the code is
    // tried, and white space at the ends of the answer is dropped for display.
    const QString typed = m_try->text();
    m_tried->setText(typed.isEmpty() || !m_tryCode ? QString()
                                                   : m_tryCode(control_names::unnamed(typed)).trimmed());
}
