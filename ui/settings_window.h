// The Settings window: the optional groups of fyro.ini in forms, so that a reader, a rule or a
// window's own prefix can be set without a text editor. It changes only the lines of the keys the
// user changed: every other line of the file, its comments and the groups it does not show stay
// byte for byte, and a file whose optional groups were never set keeps its nine keys.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QSettings;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

class SettingsWindow : public QDialog
{
    Q_OBJECT
public:
    struct Sources {
        QStringList ports;                    // the port names the dialog lists
        std::function<QStringList()> windows; // the window classes open now; may be empty
    };
    SettingsWindow(const QString& fileName, Sources sources, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Writes the changes into the file. A value that cannot be used (one the file did not already
    // hold) is marked where it stands and nothing is written; so is a file that cannot be written.
    // Returns whether the file now holds the changes (also when there were none).
    bool save();
    // What the last save did, in words.
    QString status() const;
    // The form of a group, for tests: the widget of `key` on the page of `group`; null for none.
    QWidget* field(const QString& group, const QString& key) const;
    // Adds a reader or a profile page, as the buttons do; returns its group.
    QString addReader();
    QString addProfile();

signals:
    // The file was written: what it says now is to be taken up.
    void saved();

private:
    struct Field {
        QString group;
        QString key;
        bool raw = true; // read from the file's own lines, not through the settings class
        QWidget* widget = nullptr;
        QString initial;
        QString value() const;
    };
    struct Numbered {
        QString group;
        QWidget* page = nullptr;
        bool removed = false;
        bool gone = false; // removed, and saved so
    };

    void buildReaders(const QByteArray& file);
    void buildRules(const QByteArray& file);
    void buildProfiles(const QByteArray& file);
    void buildFormat();
    void tryFormat();
    void buildData();
    void buildDelivery();
    void buildRecord(const QByteArray& file);
    QWidget* readerPage(const QString& group, const QByteArray& file, bool main);
    QWidget* profilePage(const QString& group, const QByteArray& file);
    // The field's widget, filled from the file and kept for save().
    QComboBox* choice(const QString& group, const QString& key, bool raw, const QStringList& values,
                      const QString& unset, bool editable = false);
    QLineEdit* text(const QString& group, const QString& key, bool raw, const QString& unset = QString());
    void addFlag(const QString& group, const QString& key, bool raw, bool unsetOn, const QString& label,
                 QWidget* page);
    QString stored(const QString& group, const QString& key, bool raw) const;
    void addNumbered(QList<Numbered>* list, QListWidget* names, QStackedWidget* pages, const QString& group,
                     QWidget* page);
    void removeCurrent(QList<Numbered>* list, QListWidget* names, QStackedWidget* pages);
    QStringList ruleTexts() const;
    void tryRules();
    // The changes to the file, and the key each rule row is written under.
    struct Changes;
    Changes changes() const;
    void showProblems(const QStringList& problems, const QStringList& rowKeys);

    QString m_fileName;
    Sources m_sources;
    QByteArray m_file;                 // as read when the window was made
    std::unique_ptr<QSettings> m_read; // the same, for the groups the settings class reads
    QList<Field> m_fields;
    QTabWidget* m_tabs = nullptr;
    QListWidget* m_readerNames = nullptr;
    QStackedWidget* m_readerPages = nullptr;
    QList<Numbered> m_readers;
    QListWidget* m_profileNames = nullptr;
    QStackedWidget* m_profilePages = nullptr;
    QList<Numbered> m_profiles;
    QTableWidget* m_rules = nullptr;
    QStringList m_ruleKeys; // the numbered keys of [rules] as read, in number order
    QStringList m_initialRules;
    QLineEdit* m_try = nullptr;
    QLineEdit* m_tryFormat = nullptr;
    QLabel* m_triedFormat = nullptr;
    QList<QLabel*> m_problemLabels; // one a tab
    QLabel* m_status = nullptr;
    QString m_statusText;
};
