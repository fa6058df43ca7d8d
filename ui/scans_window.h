// The Scans window: what each reader sent and what Fyro made of it, newest first, from the one
// record of each code (delivery/scan.h). In memory only, and bounded. Counts per reader, a Try
// box that shows what a code would become without delivering it, and a Hold switch.
#pragma once

#include "delivery/scan.h"

#include <QMap>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class ScansWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 500;
    enum Column { Time, Reader, Read, Frame, Decoded, Fields, Code, Window, Way, Result, Columns };
    // `tryCode`: what the code would become now, in the words of `fyro --try`.
    explicit ScansWindow(std::function<QString(const QString& code)> tryCode, QWidget* parent = nullptr);

    void add(const Scan& scan);
    // How many codes wait their turn, said above the list while there are any.
    void setWaiting(int waiting);
    // The Hold switch as the queue holds: set by a code held for its fault, without saying so back.
    void showHeld(bool held);
    // The selected row (the newest where none is), its cells separated by tabs.
    QString rowText() const;

signals:
    void holdChanged(bool held);

private:
    void showBytes(QTreeWidgetItem* item) const;
    void showCounts();
    void tryNow();

    std::function<QString(const QString&)> m_tryCode;
    QTreeWidget* m_list;
    QLabel* m_counts;
    QCheckBox* m_hex;
    QCheckBox* m_hold;
    QLineEdit* m_try;
    QLabel* m_tried;
    QMap<QString, ScanCounts> m_byReader; // by the reader's name
    int m_waiting = 0;
};
