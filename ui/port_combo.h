// The port list: says when the user opens it, so it can be brought up to date first; shows each
// device's maker and model beside its name while open.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

class PortCombo : public QComboBox
{
    Q_OBJECT
public:
    // Of an item: the device's maker and model, empty where unknown.
    static constexpr int kDescriptionRole = Qt::UserRole + 1;

    explicit PortCombo(QWidget* parent = nullptr) : QComboBox(parent)
    {
        setItemDelegate(new Described(this));
    }
    void showPopup() override
    {
        emit aboutToPopUp();
        // The list may be wider than the fixed dialog's box, so the descriptions can be read.
        int widest = width();
        for (int i = 0; i < count(); ++i)
            widest =
                qMax(widest,
                     fontMetrics().horizontalAdvance(shown(itemText(i), itemData(i, kDescriptionRole))) + 40);
        view()->setMinimumWidth(qMin(widest, 640));
        QComboBox::showPopup();
    }
    static QString shown(const QString& name, const QVariant& description)
    {
        const QString about = description.toString();
        return about.isEmpty() ? name : name + QStringLiteral("  \u2014  ") + about;
    }

signals:
    void aboutToPopUp();

private:
    class Described : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;

    protected:
        void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
        {
            QStyledItemDelegate::initStyleOption(option, index);
            option->text = shown(option->text, index.data(kDescriptionRole));
        }
    };
};
