// A small note beside the dialog that takes no focus and leaves the dialog as it is: for what
// the user should know while the dialog is on screen (codes waiting, a code given up on).
#pragma once

#include <QLabel>
#include <QTimer>

class Notice : public QLabel
{
    Q_OBJECT
public:
    explicit Notice(QWidget* anchor);

    // Shows `text` under the anchor; for `ms` milliseconds, or until hidden when 0.
    void showText(const QString& text, int ms = 0);

private:
    QWidget* m_anchor;
    QTimer m_hide;
};
