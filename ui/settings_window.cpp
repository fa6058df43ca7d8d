/*
 * Builds a tabbed dialog over an INI file and writes the user's changes back into it. Each build
 * method makes one tab, and most inputs are registered in m_fields together with the value they
 * first showed, which serves as the baseline. The rules are kept apart, in a table whose rows are
 * matched by position with m_ruleKeys and m_initialRules. changes() compares the widgets with
 * these baselines; save() applies the difference to the file as it then is on disk, refuses it if
 * it brings in new problems, and moves the baselines once the write has succeeded. Rules and
 * formats can be tried on a sample code beforehand, from the values in the window.
 */
#include "ui/settings_window.h"

#include "delivery/code_format.h"
#include "delivery/code_rules.h"
#include "delivery/control_names.h"
#include "delivery/delivery_choice.h"
#include "ui/config.h"
#include "ui/ini_text.h"
#include "ui/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
// In the catalogue's one context, with the dialog's texts.
QString words(const char* source, int n = -1)
{
    // A count in n picks the plural form and fills in %n in the text; the default of -1 leaves %n
    // alone.
    return QCoreApplication::translate("Dialog", source, nullptr, n);
}

// What the settings would say at start of a file holding `bytes`, in the same words.
QStringList problemsOf(const QByteArray& bytes)
{
    // The bytes go through settings::load by way of a file in a temporary directory, so that a
    // text not yet saved is judged by the same reader as the real file. The directory and the file
    // in it are removed when the function returns.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("fyro.ini")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // Closing writes out what QFile still buffers; without it load() could find the file short or
    // empty.
    file.close();
    const settings::Config config = settings::load(file.fileName());
    return config.lineProblems + config.dataProblems + config.extrasProblems;
}

// A window class as a pattern that finds it: the characters a regular expression would read
// otherwise are escaped, the others (a '-', a '.' aside) left as they are, so that it reads as written.
QString patternFor(const QString& windowClass)
{
    // Each character of the class is tested on its own, so a backslash added here is not escaped
    // again. "org.kde.kate" becomes "org\.kde\.kate", while "firefox-esr" stays as it is.
    static const QString special = QStringLiteral("\\^$|?*+()[]{}.");
    QString pattern;
    for (const QChar c : windowClass) {
        if (special.contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

// Suggestions only: the rate boxes are editable, and another rate can be typed.
const QStringList kRates{QStringLiteral("1200"),  QStringLiteral("2400"),   QStringLiteral("4800"),
                         QStringLiteral("9600"),  QStringLiteral("19200"),  QStringLiteral("38400"),
                         QStringLiteral("57600"), QStringLiteral("115200"), QStringLiteral("230400")};
// These are both shown and stored, capitals included; choice() uses each text as the label and as
// the data of its entry.
const QStringList kEndKeys{QStringLiteral("None"), QStringLiteral("Enter"), QStringLiteral("Tab"),
                           QStringLiteral("Up"),   QStringLiteral("Down"),  QStringLiteral("Left"),
                           QStringLiteral("Right")};

// For a reader or a window, "none" is a choice of its own and differs from leaving the key unset,
// which follows the Format tab. That tab has a list without it, since there unset already means
// none.
const QStringList kFormats{QStringLiteral("gs1"), QStringLiteral("aamva"), QStringLiteral("weight"),
                           QStringLiteral("none")};

// Made hidden, and shown by showProblems() while its tab has something to report. Each build
// method appends its label to m_problemLabels, whose order has to be that of the tabs.
QLabel* problemLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    label->setAccessibleName(words("Values that cannot be used"));
    label->hide();
    return label;
}

// A list of groups beside their pages, with buttons to add and remove one.
QWidget* listAndPages(QListWidget* names, QStackedWidget* pages, QPushButton* add, QPushButton* remove,
                      QLabel* problems, QWidget* parent)
{
    // The list, its buttons and the pages are put into one tab widget, which takes ownership of
    // them through its layouts; the problem label runs below at full width.
    auto* tab = new QWidget(parent);
    auto* left = new QVBoxLayout;
    left->addWidget(names);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    left->addLayout(buttons);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addWidget(pages, 2);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(row);
    column->addWidget(problems);
    // Row i of the list shows page i, so the two must keep the same length and order. For this
    // reason a removed group stays in both, struck out and disabled.
    QObject::connect(names, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
    return tab;
}
} // namespace

// What one save would do, as changes() finds it. A change without a value takes its key out of the
// file, and one that has no key either takes out the whole group.
struct SettingsWindow::Changes {
    QList<ini_text::Change> list;
    // After a successful save these become m_ruleKeys, so there has to be one for each rule that
    // ruleTexts() gives, in the same order.
    QStringList ruleKeys; // the key of each rule row, as written
};

// The input's value in the form the file uses, with an empty string for an unset key. A line edit
// is given exactly as typed, since a space at the end of a prefix or suffix may be meant. A check
// box has no unset state here: it gives "1" or "0".
QString SettingsWindow::Field::value() const
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    // A fixed list answers with the entry's data and not its label, so its first entry, labelled
    // with what happens when nothing is set, gives an empty string.
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->isEditable() ? box->currentText().trimmed() : box->currentData().toString();
    if (auto* flag = qobject_cast<QCheckBox*>(widget))
        return flag->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

SettingsWindow::SettingsWindow(const QString& fileName, Sources sources, QWidget* parent)
    : QDialog(parent), m_fileName(fileName), m_sources(std::move(sources))
{
    // Read as at start: a name taken by a FIFO or a device is not opened, so the window never waits on it.
    QString problem;
    // One read gives both views of the file: m_read for the values taken through QSettings, and
    // m_file, the bytes, for those taken raw. A problem met here does not stop the window from
    // opening; it replaces the usual text in the status label further down.
    m_read = settings::openForReading(fileName, &problem, &m_file);
    setObjectName(QStringLiteral("m_settings"));
    setWindowTitle(words("Fyro: settings"));
    // Qt may end the application when the last window with this attribute closes; closing the
    // settings must not do that.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_tabs = new QTabWidget(this);
    // The order of these calls is the order of the tabs and of m_problemLabels, and showProblems()
    // finds a label by its position. A tab that is moved or added has to be moved or added in the
    // enum there too.
    buildReaders(m_file);
    buildRules(m_file);
    buildProfiles(m_file);
    buildFormat();
    buildData();
    buildDelivery();
    buildRecord(m_file);
    // The baseline is what the widget shows and not the text in the file. A key that is not set
    // but shows as a ticked box, such as reconnect, starts as "1" and therefore does not count as
    // a change.
    for (Field& field : m_fields)
        field.initial = field.value();
    // What the administrator fixed is shown, and cannot be changed here.
    const settings::System system = settings::systemSettings();
    for (Field& field : m_fields) {
        if (!settings::isLocked(system.locks, field.group, field.key))
            continue;
        // The administrator's value, not the user's that is not taken.
        QString value;
        for (const auto& [k, v] : ini_text::rawGroup(system.bytes, field.group))
            if (k == field.key)
                value = v;
        // Each kind of widget takes the value in its own way: free text goes in as it is, a fixed
        // list moves only to an entry it has, and a check box is left alone when the value is
        // empty.
        if (auto* edit = qobject_cast<QLineEdit*>(field.widget))
            edit->setText(value);
        else if (auto* box = qobject_cast<QComboBox*>(field.widget); box && box->isEditable())
            box->setEditText(value);
        else if (box && box->findData(value) >= 0)
            box->setCurrentIndex(box->findData(value));
        else if (auto* flag = qobject_cast<QCheckBox*>(field.widget); flag && !value.isEmpty())
            flag->setChecked(value == QLatin1String("1"));
        // Taken again after the value was replaced; otherwise changes() would see an edit of the
        // user's and write the administrator's value into the user's file.
        field.initial = field.value();
        field.widget->setEnabled(false);
        field.widget->setToolTip(words("Set by your administrator"));
    }
    if (settings::isLocked(system.locks, QStringLiteral("rules"))) {
        // Rows, keys and initial texts are emptied together. With the keys left in place,
        // changes() would find fewer rules than keys and take the user's own rules out of the file
        // at the next save.
        m_rules->setRowCount(0);
        m_ruleKeys.clear();
        m_initialRules.clear();
        m_rules->parentWidget()->setEnabled(false); // the table, its buttons and its Try box
        m_rules->setToolTip(words("Set by your administrator"));
    }

    m_status = new QLabel(words("Changes are written into %1 when you press Save; the dialog's nine "
                                "settings are not set here.")
                              .arg(QFileInfo(fileName).absoluteFilePath()),
                          this);
    // The label has an object name so that it can be found with findChild(), as the inputs can by
    // their "group/key" names.
    m_status->setObjectName(QStringLiteral("m_status"));
    if (!problem.isEmpty())
        m_status->setText(problem);
    m_status->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Save)->setText(words("&Save"));
    buttons->button(QDialogButtonBox::Close)->setText(words("&Close"));
    // Save leaves the window open, so that values that were refused can be corrected where they
    // are marked. Close goes to reject(), and what was not saved stays unwritten.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    // Problems the file already has are marked as the window opens, before anything is edited.
    showProblems(problemsOf(m_file), m_ruleKeys);
    // The rows were added with the table's signals blocked, so this first run fills the result
    // column. A rule that cannot be parsed shows its problem even while the Try box is empty.
    tryRules();
}

SettingsWindow::~SettingsWindow() = default;

// The value of a key in the file as this window last took it in, empty when the key is missing.
// The raw flag has to match the one changes() uses for writing, or a value would not come back as
// it was saved.
QString SettingsWindow::stored(const QString& group, const QString& key, bool raw) const
{
    // QSettings reads a backslash as the start of an escape and an unquoted comma as a list
    // separator. Raw groups go round that and are taken as the line has them, which suits patterns
    // and rules.
    if (!raw)
        return settings::readText(*m_read, QLatin1Char('/') + group + QLatin1Char('/') + key);
    QString value;
    for (const auto& [k, v] : ini_text::rawGroup(m_file, group))
        if (k == key)
            value = v; // the last one, as the readers take it
    return value;
}

// A combo box for one key, filled from the file and registered in m_fields. With editable set, the
// values are suggestions and any text is accepted; otherwise the first entry stands for the unset
// key. The box has no parent until the caller puts it into a form.
QComboBox* SettingsWindow::choice(const QString& group, const QString& key, bool raw,
                                  const QStringList& values, const QString& unset, bool editable)
{
    auto* box = new QComboBox;
    box->setObjectName(group + QLatin1Char('/') + key);
    box->setEditable(editable);
    const QString now = stored(group, key, raw);
    if (editable) {
        box->addItems(values);
        box->lineEdit()->setPlaceholderText(unset);
        // Adding items to an empty box selects the first one. Without this reset and the text set
        // after it, an unset key would look as if the first suggestion had been stored.
        box->setCurrentIndex(-1);
        box->setEditText(now);
    } else {
        // Its empty data makes Field::value() return an empty string, which changes() turns into
        // taking the key out.
        box->addItem(unset, QString());
        for (const QString& value : values)
            box->addItem(value, value);
        // A value the lists do not have is shown as it stands, and marked if it cannot be used.
        if (!now.isEmpty() && box->findData(now) < 0 && box->findData(now.toLower()) < 0)
            box->addItem(now, now);
        // The exact text is looked for first and its lower-case form second, so a stored "GS1"
        // selects the entry "gs1". The baseline is then "gs1" too, and the different case alone
        // does not cause a write.
        const int at = box->findData(now) >= 0 ? box->findData(now) : box->findData(now.toLower());
        box->setCurrentIndex(std::max(at, 0));
    }
    // The initial value stays empty here; the constructor, addReader() or addProfile() sets it
    // once the whole page exists.
    m_fields.append({group, key, raw, box, {}});
    return box;
}

// The placeholder tells what an unset key means, or gives an example. It is never part of the
// text, so value() stays empty and nothing is written until the user types.
QLineEdit* SettingsWindow::text(const QString& group, const QString& key, bool raw, const QString& unset)
{
    auto* edit = new QLineEdit(stored(group, key, raw));
    edit->setObjectName(group + QLatin1Char('/') + key);
    edit->setPlaceholderText(unset);
    m_fields.append({group, key, raw, edit, {}});
    return edit;
}

// The page must already have a QFormLayout as its layout, because the cast at the end is not
// checked at run time.
void SettingsWindow::addFlag(const QString& group, const QString& key, bool raw, bool unsetOn,
                             const QString& label, QWidget* page)
{
    auto* flag = new QCheckBox(label, page);
    flag->setObjectName(group + QLatin1Char('/') + key);
    const QString now = stored(group, key, raw).trimmed();
    // An unset key shows unsetOn, the state that applies without it. When it is set, "1" ticks the
    // box and other texts leave it clear.
    flag->setChecked(now.isEmpty() ? unsetOn : now == QLatin1String("1"));
    m_fields.append({group, key, raw, flag, {}});
    static_cast<QFormLayout*>(page->layout())->addRow(QString(), flag);
}

// Finds an input by its group and key, or returns null if there is none. addNumbered() counts on
// the null to tell a reader, which has a port, from a window profile, which has a window.
QWidget* SettingsWindow::field(const QString& group, const QString& key) const
{
    for (const Field& f : m_fields)
        if (f.group == group && f.key == key)
            return f.widget;
    return nullptr;
}

// The page of one reader's values. [line], the dialog's own port, is read through QSettings, has
// no Port row and gets two flags of its own; the other readers are read raw and get the rows for
// asking, layout and delivery as well.
QWidget* SettingsWindow::readerPage(const QString& group, const QByteArray& file, bool main)
{
    Q_UNUSED(file);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const bool raw = !main;
    // The text for an unset key differs: [line] falls back on the default, a further reader on
    // what the dialog's port uses.
    const QString asLine = main ? words("the default") : words("as for the dialog's port");
    if (!main)
        form->addRow(words("&Port:"),
                     choice(group, QStringLiteral("port"), raw, m_sources.ports,
                            words("a name as listed, a path, usb:VID:PID, input:VID:PID, tcp://HOST:PORT"),
                            true));
    form->addRow(words("&Rate:"),
                 choice(group, QStringLiteral("baud"), raw, kRates,
                        main ? words("the dialog's rate") : words("as for the dialog's port"), true));
    form->addRow(words("&Data bits:"),
                 choice(group, QStringLiteral("databits"), raw,
                        {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")},
                        asLine));
    form->addRow(words("Par&ity:"),
                 choice(group, QStringLiteral("parity"), raw,
                        {QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd"),
                         QStringLiteral("mark"), QStringLiteral("space")},
                        asLine));
    form->addRow(words("S&top bits:"), choice(group, QStringLiteral("stopbits"), raw,
                                              {QStringLiteral("1"), QStringLiteral("2")}, asLine));
    form->addRow(words("Flo&w:"),
                 choice(group, QStringLiteral("flow"), raw,
                        {QStringLiteral("none"), QStringLiteral("hardware"), QStringLiteral("software")},
                        asLine));
    form->addRow(words("&End of a code:"),
                 choice(group, QStringLiteral("frame"), raw,
                        {QStringLiteral("silence"), QStringLiteral("cr"), QStringLiteral("lf"),
                         QStringLiteral("crlf"), QStringLiteral("etx"), QStringLiteral("tab")},
                        asLine));
    // The rows below are left out for [line]. Most of their unset texts point to the dialog's
    // value or to the Format tab, which has a meaning only for a further reader.
    if (main) {
        addFlag(group, QStringLiteral("reconnect"), raw, true,
                words("Open a lost line again when it is back"), page);
        addFlag(group, QStringLiteral("open"), raw, false, words("Open the port as Fyro starts"), page);
        return page;
    }
    const QString dialogs = words("the dialog's");
    form->addRow(words("As&k it:"),
                 text(group, QStringLiteral("ask"), raw, words("nothing: it sends by itself")));
    form->addRow(words("Ask e&very (ms):"),
                 text(group, QStringLiteral("askevery"), raw, words("only on Ask now")));
    form->addRow(words("Scanner's &layout:"),
                 text(group, QStringLiteral("layout"), raw,
                      words("us (for an input: port, a keyboard-mode scanner)")));
    form->addRow(words("E&ncoding:"), choice(group, QStringLiteral("encoding"), raw,
                                             {QStringLiteral("ANSI"), QStringLiteral("UTF8")}, dialogs));
    form->addRow(words("Pre&fix:"), text(group, QStringLiteral("prefix"), raw, dialogs));
    form->addRow(words("Suffi&x:"), text(group, QStringLiteral("suffix"), raw, dialogs));
    form->addRow(words("End key &1:"), choice(group, QStringLiteral("endkey1"), raw, kEndKeys, dialogs));
    form->addRow(words("End key &2:"), choice(group, QStringLiteral("endkey2"), raw, kEndKeys, dialogs));
    form->addRow(words("F&ormat:"),
                 choice(group, QStringLiteral("format"), raw, kFormats, words("as in Format")));
    return page;
}

// Takes a page whose fields are already registered, since the list entry gets its name from the
// page's port or window box. List, pages and names each grow by one here, which keeps one index
// valid for all three.
void SettingsWindow::addNumbered(QList<Numbered>* list, QListWidget* names, QStackedWidget* pages,
                                 const QString& group, QWidget* page)
{
    // The two flags that follow the group and its page start as false: neither removed by the user
    // nor gone from the file.
    list->append({group, page, false});
    pages->addWidget(page);
    auto* item = new QListWidgetItem(names);
    // Named in the list by its port or its window, as the user sets it.
    const auto name = [group, item](const QString& what) {
        item->setText(QLatin1Char('[') + group + QLatin1Char(']') +
                      (what.isEmpty() ? QString() : QLatin1Char(' ') + what));
    };
    // A reader is named by its port and a profile by its window, for example "[reader2]
    // /dev/ttyACM0". [line] has neither field, so by stays null and only the group is shown until
    // buildReaders() sets a text.
    auto* by = qobject_cast<QComboBox*>(field(group, QStringLiteral("port")));
    by = by ? by : qobject_cast<QComboBox*>(field(group, QStringLiteral("window")));
    name(by ? by->currentText() : QString());
    // The lambda keeps a pointer to the list item. That holds because rows are not deleted while
    // the window is open, even when their group is removed.
    if (by)
        connect(by, &QComboBox::currentTextChanged, this, name);
    // Selecting the new row also brings up its page, through the connection made in
    // listAndPages().
    names->setCurrentRow(names->count() - 1);
}

// Marks the selected group for removal at the next save. An empty list, where the current row is
// -1, and the [line] entry are left as they are.
void SettingsWindow::removeCurrent(QList<Numbered>* list, QListWidget* names, QStackedWidget* pages)
{
    const int row = names->currentRow();
    if (row < 0 || row >= list->size() || (*list)[row].group == QLatin1String("line"))
        return;
    (*list)[row].removed = true;
    // Kept in the list, struck out, until the save: nothing is taken out of the file before.
    QListWidgetItem* item = names->item(row);
    QFont font = item->font();
    font.setStrikeOut(true);
    item->setFont(font);
    item->setText(QLatin1Char('[') + (*list)[row].group + QStringLiteral("] ") + words("(removed at Save)"));
    // A disabled page can no longer be edited, so its port or window box does not overwrite the
    // removal note in the list. showProblems() passes over its fields as well.
    pages->widget(row)->setEnabled(false);
}

// [line] is added first and so is row 0, the one given its own text below; the numbered readers
// follow it.
void SettingsWindow::buildReaders(const QByteArray& file)
{
    m_readerNames = new QListWidget;
    m_readerNames->setObjectName(QStringLiteral("m_readerNames"));
    m_readerNames->setAccessibleName(words("Readers"));
    m_readerPages = new QStackedWidget;
    auto* add = new QPushButton(words("&Add reader"));
    auto* remove = new QPushButton(words("Re&move"));
    auto* problems = problemLabel(this);
    m_problemLabels << problems;
    m_tabs->addTab(listAndPages(m_readerNames, m_readerPages, add, remove, problems, this), words("Readers"));
    addNumbered(&m_readers, m_readerNames, m_readerPages, QStringLiteral("line"),
                readerPage(QStringLiteral("line"), file, true));
    m_readerNames->item(0)->setText(words("The dialog's port [line]"));
    // Further readers are numbered from 2, the dialog's port standing as the first; addReader()
    // starts from the same number.
    for (int n : settings::numberedGroups(file, QStringLiteral("reader"), 2)) {
        const QString group = QStringLiteral("reader%1").arg(n);
        addNumbered(&m_readers, m_readerNames, m_readerPages, group, readerPage(group, file, false));
    }
    // Each addNumbered() selected the row it made, so the choice is put back on the dialog's port.
    m_readerNames->setCurrentRow(0);
    connect(add, &QPushButton::clicked, this, &SettingsWindow::addReader);
    connect(remove, &QPushButton::clicked, this,
            [this] { removeCurrent(&m_readers, m_readerNames, m_readerPages); });
}

// Adds an empty reader page and returns its group, under which field() finds the new inputs.
// Nothing is written to the file before save().
QString SettingsWindow::addReader()
{
    // The new number is one above the highest in use: with reader2 and reader5 it is reader6, and
    // the gap is not filled. Removed readers are still in m_readers and count too, so a number is
    // not given twice in one window. With no readers the result is reader2.
    int n = 1;
    for (const Numbered& r : m_readers)
        if (r.group.startsWith(QLatin1String("reader")))
            n = std::max(n, r.group.mid(6).toInt());
    n = std::max(n + 1, 2);
    const QString group = QStringLiteral("reader%1").arg(n);
    // Taken before readerPage() runs, so that the fields from this index on are exactly those of
    // the new page.
    const int first = m_fields.size();
    addNumbered(&m_readers, m_readerNames, m_readerPages, group, readerPage(group, m_file, false));
    for (int i = first; i < m_fields.size(); ++i)
        m_fields[i].initial = QString(); // a new group: every value set in it is written
    return group;
}

// The page of values for windows whose class matches a pattern. All its keys are raw: a pattern
// may hold backslashes, which QSettings would read as escapes.
QWidget* SettingsWindow::profilePage(const QString& group, const QByteArray& file)
{
    Q_UNUSED(file);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // The open windows are asked for each time a page is made, so a profile added later is offered
    // those open at that moment. Without such a source the box has no suggestions, and a pattern
    // can still be typed.
    const QStringList windows = m_sources.windows ? m_sources.windows() : QStringList();
    // Several windows of one class give the same pattern, which is offered once.
    QStringList patterns;
    for (const QString& w : windows)
        if (!patterns.contains(patternFor(w)))
            patterns << patternFor(w);
    const QString dialogs = words("the dialog's");
    form->addRow(words("&Window:"),
                 choice(group, QStringLiteral("window"), true, patterns,
                        words("a window class, or a pattern such as firefox|chromium"), true));
    form->addRow(words("Pre&fix:"), text(group, QStringLiteral("prefix"), true, dialogs));
    form->addRow(words("Suffi&x:"), text(group, QStringLiteral("suffix"), true, dialogs));
    form->addRow(words("End key &1:"), choice(group, QStringLiteral("endkey1"), true, kEndKeys, dialogs));
    form->addRow(words("End key &2:"), choice(group, QStringLiteral("endkey2"), true, kEndKeys, dialogs));
    form->addRow(words("Wa&y:"),
                 choice(group, QStringLiteral("method"), true,
                        {QStringLiteral("paste"), QStringLiteral("type")}, words("as in Delivery")));
    form->addRow(words("F&ormat:"),
                 choice(group, QStringLiteral("format"), true, kFormats, words("as in Format")));
    return page;
}

// Built like the readers' tab, but profiles are numbered from 1 and there is no fixed first entry,
// so the list can be empty.
void SettingsWindow::buildProfiles(const QByteArray& file)
{
    m_profileNames = new QListWidget;
    m_profileNames->setObjectName(QStringLiteral("m_profileNames"));
    m_profileNames->setAccessibleName(words("Windows with values of their own"));
    m_profilePages = new QStackedWidget;
    auto* add = new QPushButton(words("&Add window"));
    auto* remove = new QPushButton(words("Re&move"));
    auto* problems = problemLabel(this);
    m_problemLabels << problems;
    m_tabs->addTab(listAndPages(m_profileNames, m_profilePages, add, remove, problems, this),
                   words("Windows"));
    for (int n : settings::numberedGroups(file, QStringLiteral("profile"), 1)) {
        const QString group = QStringLiteral("profile%1").arg(n);
        addNumbered(&m_profiles, m_profileNames, m_profilePages, group, profilePage(group, file));
    }
    // Does nothing when the file has no profiles: the current row stays at -1, which
    // removeCurrent() accepts.
    m_profileNames->setCurrentRow(0);
    connect(add, &QPushButton::clicked, this, &SettingsWindow::addProfile);
    connect(remove, &QPushButton::clicked, this,
            [this] { removeCurrent(&m_profiles, m_profileNames, m_profilePages); });
}

// Numbers as addReader() does, but from 1: no profiles gives profile1, and profile1 with profile3
// gives profile4. The seven characters cut off are the word "profile".
QString SettingsWindow::addProfile()
{
    int n = 0;
    for (const Numbered& p : m_profiles)
        n = std::max(n, p.group.mid(7).toInt());
    const QString group = QStringLiteral("profile%1").arg(n + 1);
    const int first = m_fields.size();
    addNumbered(&m_profiles, m_profileNames, m_profilePages, group, profilePage(group, m_file));
    // Empty baselines, as for a new reader: what the user sets is written and what is left empty
    // is not.
    for (int i = first; i < m_fields.size(); ++i)
        m_fields[i].initial = QString();
    return group;
}

// Fills the table from the numbered keys of [rules] and sets up the buttons and the Try box.
// Column 0 holds the rule, column 1 the code as it stands after that rule; tryRules() writes the
// second.
void SettingsWindow::buildRules(const QByteArray& file)
{
    auto* tab = new QWidget(this);
    m_rules = new QTableWidget(0, 2, tab);
    m_rules->setObjectName(QStringLiteral("m_rules"));
    m_rules->setAccessibleName(words("Rules, in the order they are tried"));
    m_rules->setHorizontalHeaderLabels({words("Rule"), words("The code to try, after it")});
    m_rules->horizontalHeader()->setStretchLastSection(true);
    m_rules->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_rules->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rules->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keys that are not whole numbers, such as repeat, are passed over here. If a number occurs
    // twice, its last value replaces the earlier one.
    QList<std::pair<int, QString>> rules;
    for (const auto& [key, value] : ini_text::rawGroup(file, QStringLiteral("rules"))) {
        bool ok = false;
        const int n = key.toInt(&ok);
        if (ok && !std::any_of(rules.begin(), rules.end(), [n](const auto& r) { return r.first == n; }))
            rules.append({n, value});
        else if (ok)
            std::find_if(rules.begin(), rules.end(), [n](const auto& r) { return r.first == n; })->second =
                value;
    }
    // Sorted as numbers, so that rule 2 is tried before rule 10; as texts "10" would come first.
    std::sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto addRow = [this](const QString& rule) {
        // Inserting the first item would emit itemChanged and start tryRules() while column 1
        // still has no item, and tryRules() uses both items without testing for null.
        const QSignalBlocker quiet(m_rules); // tried once the row is whole
        const int row = m_rules->rowCount();
        m_rules->insertRow(row);
        m_rules->setItem(row, 0, new QTableWidgetItem(rule));
        auto* result = new QTableWidgetItem;
        // The flags leave out ItemIsEditable: the result can be selected, not typed over.
        result->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_rules->setItem(row, 1, result);
        return row;
    };
    // Row, key and initial text share one index from here on; changes() compares them by that
    // position.
    for (const auto& [n, rule] : rules) {
        m_ruleKeys << QString::number(n);
        m_initialRules << rule;
        addRow(rule);
    }
    auto* add = new QPushButton(words("&Add"), tab);
    auto* remove = new QPushButton(words("Re&move"), tab);
    auto* up = new QPushButton(words("&Up"), tab);
    auto* down = new QPushButton(words("&Down"), tab);
    connect(add, &QPushButton::clicked, this, [this, addRow] {
        const int row = addRow(QStringLiteral("s/PATTERN/REPLACEMENT/"));
        // Needed because addRow() kept the signals back. The new row is then opened for editing,
        // with a rule in it that shows the form to follow.
        tryRules();
        m_rules->setCurrentCell(row, 0);
        m_rules->editItem(m_rules->item(row, 0));
    });
    // Removing a row does not emit itemChanged, so the results of the rows after it have to be
    // worked out again by hand.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_rules->currentRow() >= 0)
            m_rules->removeRow(m_rules->currentRow());
        tryRules();
    });
    // Moves the text and not the row, and so the keys stay where they are: swapping the rules
    // under keys 1 and 2 makes changes() write both keys with each other's rule. At either end of
    // the table nothing happens.
    const auto move = [this](int by) {
        const int row = m_rules->currentRow(), to = row + by;
        if (row < 0 || to < 0 || to >= m_rules->rowCount())
            return;
        const QString a = m_rules->item(row, 0)->text();
        m_rules->item(row, 0)->setText(m_rules->item(to, 0)->text());
        m_rules->item(to, 0)->setText(a);
        m_rules->setCurrentCell(to, 0);
    };
    connect(up, &QPushButton::clicked, this, [move] { move(-1); });
    connect(down, &QPushButton::clicked, this, [move] { move(1); });
    // Only edits of the rule column count; column 1 is output. The moves above reach tryRules()
    // this way, since setText() emits the signal.
    connect(m_rules, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0)
            tryRules();
    });
    m_try = new QLineEdit(tab);
    m_try->setObjectName(QStringLiteral("m_tryRules"));
    m_try->setPlaceholderText(words("a code, control characters as <CR>, <GS>, …"));
    m_try->setAccessibleName(words("A code to try the rules on"));
    connect(m_try, &QLineEdit::textChanged, this, &SettingsWindow::tryRules);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, remove, up, down})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* form = new QFormLayout;
    auto* tryLabel = new QLabel(words("&Try:"), tab);
    tryLabel->setBuddy(m_try);
    form->addRow(tryLabel, m_try);
    // The key repeat lies in the same group as the rules but is an ordinary field, saved by the
    // loop over m_fields and not with the table.
    form->addRow(words("Re&peat within (ms):"), text(QStringLiteral("rules"), QStringLiteral("repeat"), true,
                                                     words("a repeated code goes on")));
    auto* problems = problemLabel(tab);
    m_problemLabels << problems;
    auto* column = new QVBoxLayout(tab);
    column->addWidget(m_rules);
    column->addLayout(buttons);
    column->addLayout(form);
    column->addWidget(problems);
    m_tabs->addTab(tab, words("Rules"));
}

// The rules as they would be saved: trimmed, in table order, and without blank rows. An added row
// that is left empty is therefore never written.
QStringList SettingsWindow::ruleTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_rules->rowCount(); ++row)
        if (!m_rules->item(row, 0)->text().trimmed().isEmpty())
            texts << m_rules->item(row, 0)->text().trimmed();
    return texts;
}

// Shows in each row what the code has become after all usable rules down to that row. Rules that
// are blank or cannot be parsed are not carried on to the rows below.
void SettingsWindow::tryRules()
{
    const QString code = control_names::unnamed(m_try ? m_try->text() : QString());
    code_rules::Entries so_far;
    bool gone = false;
    // Setting the texts and colours below would otherwise emit itemChanged for each cell.
    const QSignalBlocker quiet(m_rules);
    for (int row = 0; row < m_rules->rowCount(); ++row) {
        const QString rule = m_rules->item(row, 0)->text().trimmed();
        QTableWidgetItem* result = m_rules->item(row, 1);
        if (rule.isEmpty()) {
            result->setText(QString());
            continue;
        }
        QStringList problems;
        const QString key = QString::number(row + 1);
        // The rule is parsed alone first, so that a problem shown in the row is its own and not
        // that of a rule above it.
        const code_rules::RuleSet one = code_rules::parse({{key, rule}}, &problems);
        if (!problems.isEmpty()) {
            result->setText(problems.first());
            result->setForeground(QColor(0xb0, 0, 0));
            continue;
        }
        result->setForeground(m_rules->palette().color(QPalette::Text));
        // The rules are gathered before the code is looked at, and each row then runs the whole
        // set so far on the original code. With three good rules, the third row shows the code
        // after rules 1, 2 and 3.
        so_far.append({key, rule});
        if (code.isEmpty() || gone) {
            result->setText(gone ? QStringLiteral("\u2014") : QString());
            continue;
        }
        const code_rules::Outcome outcome = code_rules::apply(code_rules::parse(so_far, nullptr), code);
        // Once a rule leaves the code out, or nothing is left of it, that row says so and the rows
        // after it show a dash, for they would get no code.
        gone = !outcome.leftOut.isEmpty() || outcome.text.isEmpty();
        result->setText(gone ? words("left out") : control_names::namedText(outcome.text));
    }
}

// Makes the Format tab, with one box each for GS1, cards and scales, and a field that shows at
// once what the current choices do to a code.
void SettingsWindow::buildFormat()
{
    auto* page = new QWidget(this);
    const QString g = QStringLiteral("format");
    // The form is made on the box and so becomes its layout, which addFlag() needs when it is
    // handed a box in place of a page.
    const auto box = [page](const QString& title) {
        auto* group = new QGroupBox(title, page);
        return std::make_pair(group, new QFormLayout(group));
    };
    auto* top = new QFormLayout;
    top->addRow(words("F&ormat of the codes:"),
                choice(g, QStringLiteral("format"), true,
                       {QStringLiteral("gs1"), QStringLiteral("aamva"), QStringLiteral("weight")},
                       words("none: each code as read")));
    top->addRow(words("S&ymbology identifiers:"), choice(g, QStringLiteral("symbology"), true,
                                                         {QStringLiteral("strip")}, words("keep: as sent")));

    const auto [gs1Box, gs1Form] = box(words("GS1"));
    gs1Form->addRow(words("T&emplate:"), text(g, QStringLiteral("template"), true,
                                              QStringLiteral("{01}<TAB>{17:iso}<TAB>{10}<ENTER>")));
    gs1Form->addRow(words("A code with a &fault:"), choice(g, QStringLiteral("invalid"), true,
                                                           {QStringLiteral("drop"), QStringLiteral("hold")},
                                                           words("deliver: as read, and said")));
    addFlag(g, QStringLiteral("hri"), true, false,
            words("Without a template, the &human-readable form: (01)\u2026(17)\u2026"), gs1Box);

    const auto [cardBox, cardForm] = box(words("Driver's licences and identity cards"));
    cardForm->addRow(words("&Card template:"),
                     text(g, QStringLiteral("card"), true, QStringLiteral("{DAQ}")));
    cardForm->addRow(words("Youn&gest holder (years):"),
                     text(g, QStringLiteral("minage"), true, words("no age is checked")));

    const auto [scaleBox, scaleForm] = box(words("Scales"));
    addFlag(g, QStringLiteral("once"), true, false, words("One reading for each &weighing"), scaleBox);
    scaleForm->addRow(
        words("Readings ta&ken:"),
        choice(g, QStringLiteral("stable"), true, {QStringLiteral("only")}, words("all: stable or not")));
    scaleForm->addRow(words("A new weight &differs by:"),
                      text(g, QStringLiteral("step"), true, words("0: any change")));
    scaleForm->addRow(words("&Unit delivered:"), choice(g, QStringLiteral("unit"), true,
                                                        {QStringLiteral("g"), QStringLiteral("kg"),
                                                         QStringLiteral("lb"), QStringLiteral("oz")},
                                                        words("the scale's")));
    scaleForm->addRow(words("Decimal se&parator:"), choice(g, QStringLiteral("decimal"), true,
                                                           {QStringLiteral(",")}, words(". (a point)")));
    scaleForm->addRow(words("A reading &like:"),
                      text(g, QStringLiteral("weight"), true, QStringLiteral("^W:(\\d+\\.\\d+)\\s*(kg|g)$")));

    m_tryFormat = new QLineEdit(page);
    m_tryFormat->setObjectName(QStringLiteral("m_tryFormat"));
    m_tryFormat->setPlaceholderText(words("a code, control characters as <CR>, <GS>, \u2026"));
    m_tryFormat->setAccessibleName(words("A code to try the format on"));
    m_triedFormat = new QLabel(page);
    m_triedFormat->setObjectName(QStringLiteral("m_triedFormat"));
    m_triedFormat->setWordWrap(true);
    // The result names control characters in angle brackets, as in <GS>. Automatic detection of
    // rich text could take such names for markup and hide them.
    m_triedFormat->setTextFormat(Qt::PlainText);
    m_triedFormat->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_triedFormat->setAccessibleName(words("What the format makes of it"));
    connect(m_tryFormat, &QLineEdit::textChanged, this, &SettingsWindow::tryFormat);
    // Has to come after the last field of the group and after the two widgets tryFormat() uses: a
    // field registered later would not refresh the trial.
    for (const Field& f : m_fields) {
        if (f.group != g)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(f.widget))
            connect(edit, &QLineEdit::textChanged, this, &SettingsWindow::tryFormat);
        else if (auto* combo = qobject_cast<QComboBox*>(f.widget))
            connect(combo, &QComboBox::currentTextChanged, this, &SettingsWindow::tryFormat);
        else if (auto* flag = qobject_cast<QCheckBox*>(f.widget))
            connect(flag, &QCheckBox::toggled, this, &SettingsWindow::tryFormat);
    }
    auto* trying = new QFormLayout;
    auto* tryLabel = new QLabel(words("T&ry:"), page);
    tryLabel->setBuddy(m_tryFormat);
    trying->addRow(tryLabel, m_tryFormat);
    trying->addRow(QString(), m_triedFormat);
    auto* problems = problemLabel(page);
    m_problemLabels << problems;

    auto* left = new QVBoxLayout;
    left->addWidget(gs1Box);
    left->addWidget(cardBox);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(scaleBox, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(columns);
    layout->addLayout(trying);
    layout->addWidget(problems);
    m_tabs->addTab(page, words("Format"));
}

// Runs the code in the Try box through the format as set in the window, saved or not.
void SettingsWindow::tryFormat()
{
    // Empty values are left out, as they would be in the file, so the trial uses the same
    // defaults. Check boxes always give "0" or "1" and are passed on either way.
    code_format::Entries group;
    for (const Field& f : m_fields)
        if (f.group == QLatin1String("format") && !f.value().isEmpty())
            group.append({f.key, f.value()});
    // Problems are not collected here; unusable values are reported when the window opens and at
    // Save.
    const code_format::Options options = code_format::parse(group, nullptr);
    const QString code = control_names::unnamed(m_tryFormat->text());
    if (code.isEmpty()) {
        m_triedFormat->clear();
        return;
    }
    const code_format::Outcome out = code_format::apply(options, options.kind, code);
    // First one line for each field found, such as "(17) 271231" followed by its title, then the
    // faults, and last the text that would be delivered or the note that the code is left out.
    QStringList lines;
    for (const gs1::Field& field : out.fields)
        lines << QStringLiteral("(%1) %2  %3")
                     .arg(field.ai, control_names::namedText(field.value), gs1::title(field.ai));
    lines << out.faults;
    lines << (out.drop ? words("left out") : control_names::namedText(out.text));
    m_triedFormat->setText(lines.join(QLatin1Char('\n')));
}

// In these lists the default is the unset entry and not a value to store: "enter" is only a label,
// while "keep" and "drop" are written to the file. The group goes through QSettings and not raw.
void SettingsWindow::buildData()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    const QString g = QStringLiteral("data");
    form->addRow(words("A &line end that ends a code:"),
                 choice(g, QStringLiteral("lineend"), false, {QStringLiteral("keep"), QStringLiteral("drop")},
                        words("enter: one Enter after the text")));
    form->addRow(words("Line ends and tabs in a &terminal:"),
                 choice(g, QStringLiteral("terminal"), false, {QStringLiteral("raw")},
                        words("safe: a space, and nothing")));
    form->addRow(words("Each &GS becomes:"), text(g, QStringLiteral("gs"), false, words("GS as it is")));
    auto* problems = problemLabel(page);
    m_problemLabels << problems;
    form->addRow(problems);
    m_tabs->addTab(page, words("Data"));
}

// The built-in window lists appear as placeholders, joined with commas. They show what holds while
// the key is unset, and are not copied into the file.
void SettingsWindow::buildDelivery()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    const QString g = QStringLiteral("delivery");
    form->addRow(words("Wa&y:"), choice(g, QStringLiteral("method"), false, {QStringLiteral("type")},
                                        words("paste: the clipboard and Ctrl+V")));
    form->addRow(words("Windows that get &typing:"),
                 text(g, QStringLiteral("typein"), false, defaultTypeIn().join(QStringLiteral(","))));
    form->addRow(words("&Viewers of other sessions:"),
                 text(g, QStringLiteral("viewers"), false, defaultViewers().join(QStringLiteral(","))));
    form->addRow(words("C&ode page for ANSI:"),
                 text(g, QStringLiteral("codepage"), false, words("the locale's")));
    addFlag(g, QStringLiteral("restore"), false, false, words("Put my own clipboard &back after each paste"),
            page);
    auto* problems = problemLabel(page);
    m_problemLabels << problems;
    form->addRow(problems);
    m_tabs->addTab(page, words("Delivery"));
}

// Two groups, [log] and [feedback], share this tab, which is why showProblems() sends the problems
// of both to the same label.
void SettingsWindow::buildRecord(const QByteArray& file)
{
    Q_UNUSED(file);
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    form->addRow(words("Record &file (CSV):"), text(QStringLiteral("log"), QStringLiteral("file"), true,
                                                    words("none: nothing is recorded")));
    form->addRow(words("The system's &journal:"),
                 choice(QStringLiteral("log"), QStringLiteral("journal"), true,
                        {QStringLiteral("1"), QStringLiteral("codes")},
                        words("nothing: 1 each code's record, codes with the code itself")));
    form->addRow(words("&Notes:"), choice(QStringLiteral("log"), QStringLiteral("notes"), true,
                                          {QStringLiteral("every")}, words("once: each kind once a run")));
    addFlag(QStringLiteral("feedback"), QStringLiteral("tooltip"), true, false,
            words("Counts and the last code in the tray's tool tip"), page);
    addFlag(QStringLiteral("feedback"), QStringLiteral("sound"), true, false, words("A sound for each code"),
            page);
    auto* problems = problemLabel(page);
    m_problemLabels << problems;
    form->addRow(problems);
    m_tabs->addTab(page, words("Record"));
}

// Works out the difference between the window and its baselines without altering either, so a save
// that is refused can be tried again with the same result.
SettingsWindow::Changes SettingsWindow::changes() const
{
    Changes out;
    // Fields of a removed group are skipped below; writing one of them would bring the group back.
    const auto removed = [this](const QString& group) {
        for (const QList<Numbered>* list : {&m_readers, &m_profiles})
            for (const Numbered& n : *list)
                if (n.group == group && n.removed)
                    return true;
        return false;
    };
    // A group that was added and removed again before any save is not in the file, and needs no
    // change at all.
    const QStringList inFile = ini_text::groupNames(m_file);
    for (const QList<Numbered>* list : {&m_readers, &m_profiles})
        for (const Numbered& n : *list)
            if (n.removed && !n.gone && inFile.contains(n.group))
                out.list.append({n.group, QString(), std::nullopt});
    for (const Field& f : m_fields) {
        const QString v = f.value();
        if (v == f.initial || removed(f.group))
            continue;
        // An emptied field takes its key out, so that the default applies again, rather than
        // storing an empty value. Text is encoded for the reader that will take it: raw, or with
        // the quoting QSettings expects.
        out.list.append({f.group, f.key,
                         v.isEmpty() ? std::nullopt
                                     : std::optional<QString>(f.raw ? ini_text::rawValue(v)
                                                                    : ini_text::settingsValue(v))});
    }
    // Rules are matched with keys by position. With rules A, B and C under keys 1, 3 and 7,
    // deleting A writes B under 1 and C under 3 and takes 7 out; adding D to the three instead
    // writes it under 8.
    const QStringList rules = ruleTexts();
    // New keys start above the highest one in use, so an added rule also sorts last when the file
    // is read again.
    int next = 0;
    for (const QString& key : m_ruleKeys)
        next = std::max(next, key.toInt());
    for (int i = 0; i < rules.size(); ++i) {
        const bool fresh = i >= m_ruleKeys.size();
        out.ruleKeys << (fresh ? QString::number(++next) : m_ruleKeys[i]);
        if (fresh || rules[i] != m_initialRules[i])
            out.list.append({QStringLiteral("rules"), out.ruleKeys.last(), ini_text::rawValue(rules[i])});
    }
    // Keys left over when there are now fewer rules than at the last load or save.
    for (int i = int(rules.size()); i < m_ruleKeys.size(); ++i)
        out.list.append({QStringLiteral("rules"), m_ruleKeys[i], std::nullopt});
    return out;
}

// Sorts the problems by tab and marks the fields they name. Called for the file as opened and for
// the text each save would write, it replaces the marks of the call before.
void SettingsWindow::showProblems(const QStringList& problems, const QStringList& rowKeys)
{
    Q_UNUSED(rowKeys);
    // The values are positions in m_problemLabels, and so follow the order of the build calls in
    // the constructor.
    enum { Readers, Rules, Windows, Format, Data, Delivery, Record };
    QList<QStringList> byTab{{}, {}, {}, {}, {}, {}, {}};
    for (const QString& p : problems) {
        // "[reader" has no closing bracket, so that it matches [reader2] as well as [reader12];
        // "[profile" below works the same way.
        if (p.contains(QLatin1String("[reader")) || p.contains(QLatin1String("[line]")))
            byTab[Readers] << p;
        else if (p.contains(QLatin1String("[format]")))
            byTab[Format] << p;
        else if (p.contains(QLatin1String("[rules]")))
            byTab[Rules] << p;
        else if (p.contains(QLatin1String("[profile")))
            byTab[Windows] << p;
        else if (p.contains(QLatin1String("[log]")) || p.contains(QLatin1String("[feedback]")))
            byTab[Record] << p;
        else
            byTab[Data] << p; // [data] names its keys alone
    }
    for (int tab = 0; tab < m_problemLabels.size(); ++tab) {
        m_problemLabels[tab]->setText(byTab[tab].join(QLatin1Char('\n')));
        m_problemLabels[tab]->setVisible(!byTab[tab].isEmpty());
    }
    // Each value where it stands: its field framed, the words in its tool tip; a locked one says
    // who set it.
    for (const Field& f : m_fields) {
        // A locked field keeps the tool tip that names the administrator, and fields of a removed
        // group are not marked.
        if (!f.widget->isEnabled())
            continue;
        QString said;
        for (const QString& p : problems) {
            // The brackets and the space after the key keep similar names apart: "[profile1]
            // prefix " does not match a problem in [profile11], nor a longer key that begins with
            // prefix. Problems in [data] have no group in them and are found by " of ", the key
            // and a space.
            const bool named =
                f.raw || f.group != QLatin1String("data")
                    ? p.contains(QLatin1Char('[') + f.group + QStringLiteral("] ") + f.key + QLatin1Char(' '))
                    : p.contains(QStringLiteral(" of ") + f.key + QLatin1Char(' '));
            if (named)
                said += (said.isEmpty() ? QString() : QStringLiteral("\n")) + p;
        }
        // Set for fields without a problem too, with empty texts, so that the mark goes once the
        // value has been corrected.
        f.widget->setToolTip(said);
        f.widget->setAccessibleDescription(said);
        f.widget->setStyleSheet(said.isEmpty() ? QString() : QStringLiteral("border: 2px solid #b00000"));
        f.widget->setProperty("fyroProblem", !said.isEmpty());
    }
}

// Returns true when the file holds what the window shows, which includes the case of nothing to
// write. On false the file was not replaced by the new text, and the baselines are unchanged, so
// the edits are still pending.
bool SettingsWindow::save()
{
    const Changes wanted = changes();
    if (wanted.list.isEmpty()) {
        m_statusText = words("Nothing was changed, so nothing was written.");
        m_status->setText(m_statusText);
        return true;
    }
    // The changes go into the file as it is now, which an editor may have changed meanwhile.
    QString problem;
    QByteArray now;
    // Only the bytes are wanted, so the returned reader is dropped. If the file cannot be read the
    // save ends here, as there is no text to put the changes into.
    settings::openForReading(m_fileName, &problem, &now);
    if (!problem.isEmpty()) {
        m_statusText = words("Not saved: %1").arg(problem);
        m_status->setText(m_statusText);
        return false;
    }
    // Only the listed keys and groups are to change, so lines another program has added since the
    // window opened are kept.
    const QByteArray next = ini_text::edited(now, wanted.list);
    // Problems are judged before and after. Those the file already had do not block a save: with
    // problem A before and A and B after, one is new and the save is refused; with A on both sides
    // it goes through.
    const QStringList before = problemsOf(now);
    const QStringList after = problemsOf(next);
    // Shown whether or not the save goes on, so the marks fit the values now in the window.
    showProblems(after, wanted.ruleKeys);
    int fresh = 0;
    for (const QString& p : after)
        fresh += before.contains(p) ? 0 : 1;
    if (fresh) {
        m_statusText = words("Not saved: %n value(s) cannot be used; each is marked where it stands.", fresh);
        m_status->setText(m_statusText);
        return false;
    }
    // An empty answer means success; otherwise it is the reason, and returning here keeps the old
    // baselines.
    const QString why = settings::writeWhole(m_fileName, next);
    if (!why.isEmpty()) {
        m_statusText = words("Not saved: %1").arg(why);
        m_status->setText(m_statusText);
        return false;
    }
    // From here on the written text is the new reference. Fields, rule texts and rule keys have to
    // move along with it, or the next save would write the same changes again.
    m_file = next;
    for (Field& f : m_fields)
        f.initial = f.value();
    m_initialRules = ruleTexts();
    m_ruleKeys = wanted.ruleKeys;
    for (QList<Numbered>* list : {&m_readers, &m_profiles})
        for (Numbered& n : *list)
            n.gone = n.removed; // out of the file now; its number is not given again in this window
    m_statusText = words("Saved in %1.").arg(QFileInfo(m_fileName).absoluteFilePath());
    m_status->setText(m_statusText);
    // Sent last, so that a receiver that asks this window for its state finds the baselines and
    // the status already up to date.
    emit saved();
    return true;
}

// The message of the latest save(), whichever way it ended. The text the label shows as the window
// opens is not included.
QString SettingsWindow::status() const
{
    return m_statusText;
}
