// The dialog's form: every widget, layout and text of the one window.
// Written by hand so that retranslateUi refills the item lists exactly as the form requires.
#pragma once

class QComboBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

class Ui_Dialog
{
public:
    QVBoxLayout* verticalLayout_3;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout;
    QLabel* label;
    QComboBox* m_port;
    QHBoxLayout* horizontalLayout_2;
    QLabel* label_2;
    QComboBox* m_baud;
    QHBoxLayout* horizontalLayout_3;
    QLabel* m_state;
    QPushButton* m_open;
    QPushButton* m_more;
    QWidget* m_space;
    QGroupBox* m_set;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_4;
    QLabel* label_3;
    QComboBox* m_encoding;
    QSpacerItem* verticalSpacer;
    QHBoxLayout* horizontalLayout_5;
    QLabel* label_4;
    QLineEdit* m_prefix;
    QHBoxLayout* horizontalLayout_6;
    QLabel* label_5;
    QLineEdit* m_suffix;
    QSpacerItem* verticalSpacer_2;
    QHBoxLayout* horizontalLayout_7;
    QLabel* label_6;
    QComboBox* m_end1;
    QHBoxLayout* horizontalLayout_8;
    QLabel* label_7;
    QComboBox* m_end2;

    void setupUi(QDialog* Dialog);
    void retranslateUi(QDialog* Dialog);
};

namespace Ui
{
class Dialog : public Ui_Dialog
{
};
} // namespace Ui
