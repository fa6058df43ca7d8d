/*
 * Builds the dialog's form in code and fills in its words. setupUi makes each widget, gives it an
 * object name and a size policy, nests the rows into layouts, and ends by calling retranslateUi,
 * which writes the translated texts and the combo box lists. The small helpers above them keep
 * that long sequence uniform. The widget pointers are members of Ui_Dialog, so the dialog's own
 * code reaches them after setupUi has run and not before.
 */
#include "ui_dialog.h"

#include "delivery/end_keys.h"
#include "port_combo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <limits>

namespace
{

// Given as the maximum for a side that is to stay without a limit: QSize(30, kMaxSize) caps the
// width at 30 and leaves the height free.
constexpr int kMaxSize = 16777215;

// The parent owns the widget and deletes it. The object name matters beyond debugging, since
// connectSlotsByName finds children by it.
template <typename W> W* makeWidget(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Horizontal and vertical stretch stay 0; height-for-width comes from the widget as it is now.
void setPolicy(QWidget* w, QSizePolicy::Policy h, QSizePolicy::Policy v)
{
    QSizePolicy policy(h, v);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // Read before the policy is replaced below: a fresh QSizePolicy has this flag off, so a widget
    // that had it on would lose it.
    policy.setHeightForWidth(w->sizePolicy().hasHeightForWidth());
    w->setSizePolicy(policy);
}

// The row starts without a parent; setupUi must pass it to addLayout, which gives it an owner.
QHBoxLayout* makeRow(const char* name, bool fixed)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    row->setObjectName(QString::fromLatin1(name));
    if (fixed)
        row->setSizeConstraint(QLayout::SetFixedSize);
    return row;
}

// These two overloads let refill take plain strings and end key rows alike. Both must stay above
// refill, because a template does not find functions of this namespace that are declared after it.
const char* text(const char* item)
{
    return item;
}
const char* text(const end_keys::EndKey& key)
{
    return key.form;
}

// Ui_Dialog's texts are looked up under the context "Dialog", so catalogue entries must be filed
// there. Without a matching entry the source text itself comes back.
QString tr(const char* text)
{
    return QCoreApplication::translate("Dialog", text, nullptr);
}

// Rows keep the order of the items, so the index in the box is the index in the list. The user's
// choice is lost: a baud box at 115200 stands at 9600 again afterwards, and a caller who wants the
// choice kept must restore it.
template <typename Items> void refill(QComboBox* box, const Items& items)
{
    // Without this a second call would append: the five baud rates would become ten.
    box->clear();
    QStringList list;
    for (const auto& item : items)
        list << tr(text(item));
    box->insertItems(0, list);
}

} // namespace

void Ui_Dialog::setupUi(QDialog* Dialog)
{
    // A name the caller has already set is kept.
    if (Dialog->objectName().isEmpty())
        Dialog->setObjectName(QString::fromLatin1("Dialog"));
    Dialog->resize(222, 331);
    setPolicy(Dialog, QSizePolicy::Fixed, QSizePolicy::Fixed);
    Dialog->setMinimumSize(QSize(0, 0));
    QIcon icon;
    icon.addFile(QString::fromLatin1(":/logo/pic/f.png"), QSize(), QIcon::Normal, QIcon::Off);
    Dialog->setWindowIcon(icon);

    // Constructed on the dialog, this becomes its top-level layout; the others hang below it.
    verticalLayout_3 = new QVBoxLayout(Dialog);
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setContentsMargins(11, 11, 11, 11);
    verticalLayout_3->setObjectName(QString::fromLatin1("verticalLayout_3"));
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setObjectName(QString::fromLatin1("verticalLayout_2"));
    verticalLayout_2->setSizeConstraint(QLayout::SetFixedSize);

    horizontalLayout = makeRow("horizontalLayout", true);
    label = makeWidget<QLabel>(Dialog, "label");
    setPolicy(label, QSizePolicy::Fixed, QSizePolicy::Preferred);
    horizontalLayout->addWidget(label);
    m_port = makeWidget<PortCombo>(Dialog, "m_port");
    setPolicy(m_port, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_port->setMinimumSize(QSize(0, 0));
    m_port->setMaximumSize(QSize(999999, kMaxSize));
    m_port->setLayoutDirection(Qt::LeftToRight);
    // The preferred width follows the longest entry, so a long port name widens the box.
    m_port->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    horizontalLayout->addWidget(m_port);
    verticalLayout_2->addLayout(horizontalLayout);

    horizontalLayout_2 = makeRow("horizontalLayout_2", true);
    label_2 = makeWidget<QLabel>(Dialog, "label_2");
    setPolicy(label_2, QSizePolicy::Fixed, QSizePolicy::Preferred);
    horizontalLayout_2->addWidget(label_2);
    m_baud = makeWidget<QComboBox>(Dialog, "m_baud");
    setPolicy(m_baud, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_baud->setMinimumSize(QSize(0, 20));
    m_baud->setMaximumSize(QSize(999999, kMaxSize));
    horizontalLayout_2->addWidget(m_baud);
    verticalLayout_2->addLayout(horizontalLayout_2);

    horizontalLayout_3 = makeRow("horizontalLayout_3", true);
    m_state = makeWidget<QLabel>(Dialog, "m_state");
    setPolicy(m_state, QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The picture for a closed port, which is the state at start; opened() and closePort() swap it
    // later.
    m_state->setPixmap(QPixmap(QString::fromLatin1(":/radio/pic/n.png")));
    horizontalLayout_3->addWidget(m_state);
    m_open = makeWidget<QPushButton>(Dialog, "m_open");
    setPolicy(m_open, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_open->setMinimumSize(QSize(134, 0));
    horizontalLayout_3->addWidget(m_open);
    m_more = makeWidget<QPushButton>(Dialog, "m_more");
    m_more->setMinimumSize(QSize(0, 0));
    m_more->setMaximumSize(QSize(30, kMaxSize));
    horizontalLayout_3->addWidget(m_more);
    verticalLayout_2->addLayout(horizontalLayout_3);
    verticalLayout_3->addLayout(verticalLayout_2);

    m_space = makeWidget<QWidget>(Dialog, "m_space");
    setPolicy(m_space, QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_space->setMinimumSize(QSize(0, 20));
    verticalLayout_3->addWidget(m_space);

    m_set = makeWidget<QGroupBox>(Dialog, "m_set");
    setPolicy(m_set, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The rows below have m_set as their widgets' parent, so hiding or disabling the group box
    // takes all its fields with it.
    verticalLayout = new QVBoxLayout(m_set);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->setObjectName(QString::fromLatin1("verticalLayout"));

    horizontalLayout_4 = makeRow("horizontalLayout_4", false);
    label_3 = makeWidget<QLabel>(m_set, "label_3");
    setPolicy(label_3, QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout_4->addWidget(label_3);
    m_encoding = makeWidget<QComboBox>(m_set, "m_encoding");
    setPolicy(m_encoding, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_encoding->setMinimumSize(QSize(110, 20));
    horizontalLayout_4->addWidget(m_encoding);
    verticalLayout->addLayout(horizontalLayout_4);

    verticalSpacer = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The layout takes ownership of the spacer.
    verticalLayout->addItem(verticalSpacer);

    horizontalLayout_5 = makeRow("horizontalLayout_5", false);
    label_4 = makeWidget<QLabel>(m_set, "label_4");
    setPolicy(label_4, QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout_5->addWidget(label_4);
    m_prefix = makeWidget<QLineEdit>(m_set, "m_prefix");
    setPolicy(m_prefix, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_prefix->setMinimumSize(QSize(0, 20));
    m_prefix->setMaximumSize(QSize(110, kMaxSize));
    // No cut at the default 32767 characters: a long hand-edited prefix stays the user's.
    m_prefix->setMaxLength(std::numeric_limits<int>::max());
    horizontalLayout_5->addWidget(m_prefix);
    verticalLayout->addLayout(horizontalLayout_5);

    horizontalLayout_6 = makeRow("horizontalLayout_6", false);
    label_5 = makeWidget<QLabel>(m_set, "label_5");
    setPolicy(label_5, QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout_6->addWidget(label_5);
    m_suffix = makeWidget<QLineEdit>(m_set, "m_suffix");
    m_suffix->setMinimumSize(QSize(0, 20));
    m_suffix->setMaximumSize(QSize(110, kMaxSize));
    m_suffix->setMaxLength(std::numeric_limits<int>::max());
    horizontalLayout_6->addWidget(m_suffix);
    verticalLayout->addLayout(horizontalLayout_6);

    verticalSpacer_2 = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout->addItem(verticalSpacer_2);

    horizontalLayout_7 = makeRow("horizontalLayout_7", false);
    label_6 = makeWidget<QLabel>(m_set, "label_6");
    setPolicy(label_6, QSizePolicy::Fixed, QSizePolicy::Preferred);
    horizontalLayout_7->addWidget(label_6);
    m_end1 = makeWidget<QComboBox>(m_set, "m_end1");
    setPolicy(m_end1, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_end1->setMinimumSize(QSize(90, 20));
    // With the minimum above, the height is pinned at 20 and the width stays between 90 and 110: a
    // size hint of 130 is cut to 110.
    m_end1->setMaximumSize(QSize(110, 20));
    horizontalLayout_7->addWidget(m_end1);
    verticalLayout->addLayout(horizontalLayout_7);

    horizontalLayout_8 = makeRow("horizontalLayout_8", false);
    label_7 = makeWidget<QLabel>(m_set, "label_7");
    setPolicy(label_7, QSizePolicy::Fixed, QSizePolicy::Preferred);
    horizontalLayout_8->addWidget(label_7);
    m_end2 = makeWidget<QComboBox>(m_set, "m_end2");
    setPolicy(m_end2, QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_end2->setMinimumSize(QSize(90, 20));
    m_end2->setMaximumSize(QSize(110, kMaxSize));
    horizontalLayout_8->addWidget(m_end2);
    verticalLayout->addLayout(horizontalLayout_8);
    verticalLayout_3->addWidget(m_set);

    // A buddy receives the focus when its label's mnemonic is pressed: Alt+P from "&Port" goes to
    // m_port. Labels without an ampersand gain a shortcut only if a translation adds one.
    label->setBuddy(m_port);
    label_2->setBuddy(m_baud);
    m_state->setBuddy(m_open);
    label_3->setBuddy(m_encoding);
    label_4->setBuddy(m_prefix);
    label_5->setBuddy(m_suffix);
    label_6->setBuddy(m_end1);
    label_7->setBuddy(m_end2);
    // Each call places the second widget right after the first, so the pairs must run as a chain,
    // each starting where the last one ended.
    QWidget::setTabOrder(m_port, m_baud);
    QWidget::setTabOrder(m_baud, m_open);
    QWidget::setTabOrder(m_open, m_more);
    QWidget::setTabOrder(m_more, m_encoding);
    QWidget::setTabOrder(m_encoding, m_prefix);
    QWidget::setTabOrder(m_prefix, m_suffix);
    QWidget::setTabOrder(m_suffix, m_end1);
    QWidget::setTabOrder(m_end1, m_end2);

    // Needs every widget to exist, so it comes after all of them are made.
    retranslateUi(Dialog);
    // Matches slots called on_<object name>_<signal>, so it must follow the naming of the
    // children.
    QMetaObject::connectSlotsByName(Dialog);
}

// Texts are translated at the moment of the call; a translator installed later shows only after
// another call. Such a call also resets the combo boxes to their first rows and the button to
// "&Open", even while the port is open.
void Ui_Dialog::retranslateUi(QDialog* Dialog)
{
    Dialog->setWindowTitle(tr("Fyro v1.0"));
    // The whole literal is the lookup key, with ampersand, leading spaces and wide colon, so
    // changing any of them loses the translation. It is read as UTF-8.
    label->setText(tr("&Port\uFF1A"));
    label_2->setText(tr("&Baud\uFF1A"));
    // The list type is spelled out because a template cannot deduce it from bare braces.
    // openPort() passes the chosen text on as the baud rate, so a translation must leave these
    // digits alone.
    refill(m_baud, std::initializer_list<const char*>{"9600", "19200", "38400", "57600", "115200"});
    m_state->setText(QString());
    m_open->setText(tr("&Open"));
    m_more->setText(tr("\uFE3E"));
    m_set->setTitle(tr("Configurations"));
    label_3->setText(tr("Encoding\uFF1A"));
    refill(m_encoding, std::initializer_list<const char*>{"ANSI", "UTF8"});
    label_4->setText(tr("  Prefix\uFF1A"));
    label_5->setText(tr("  Suffix\uFF1A"));
    label_6->setText(tr(" EndKey1\uFF1A"));
    // Both end key boxes come from the same table, so equal indexes mean the same key in each.
    refill(m_end1, end_keys::kTable);
    label_7->setText(tr(" EndKey2\uFF1A"));
    refill(m_end2, end_keys::kTable);
}
