// The port list: says when the user opens it, so it can be brought up to date first.
#pragma once

#include <QComboBox>

class PortCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        emit aboutToPopUp();
        QComboBox::showPopup();
    }

signals:
    void aboutToPopUp();
};
