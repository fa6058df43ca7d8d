// A target application for the tests: what a user's program would be. It writes what it holds
// to a file after every change, so a test can read what the keys and pastes did.
//   fyro_target fields FILE   two line edits; records both texts, the focus and the Enter presses
//   fyro_target lines FILE    one text area; records its text
//   fyro_target stamps FILE   one text area; appends "MICROSECONDS LINE" for every line that
//                             appears in it, on the monotonic clock, for the benchmarks
//   fyro_target submit FILE   one line edit whose Enter submits it: appends its text as a line,
//                             then empties it, as a form at a counter would
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWidget>
#include <time.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    QWidget window;
    window.setWindowTitle(QStringLiteral("fyro-target"));
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    auto* area = new QPlainTextEdit;
    int enters = 0;
    auto save = [&] {
        QSaveFile out(path);
        out.open(QIODevice::WriteOnly);
        if (mode == QLatin1String("lines")) {
            out.write(area->toPlainText().toUtf8());
        } else {
            out.write("first=" + first->text().toUtf8() + "\nsecond=" + second->text().toUtf8() +
                      "\nenters=" + QByteArray::number(enters) + "\nfocus=" +
                      (second->hasFocus()  ? "second"
                       : first->hasFocus() ? "first"
                                           : "none") +
                      "\n");
        }
        out.commit();
    };
    QFile stamps(path);
    if (mode == QLatin1String("stamps")) {
        layout->addWidget(area);
        if (!stamps.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return 2;
        QObject::connect(area, &QPlainTextEdit::textChanged, [&] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const QString last = area->document()->lastBlock().text();
            if (!last.isEmpty())
                stamps.write(QByteArray::number(qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000) + ' ' +
                             last.toUtf8() + '\n');
        });
    } else if (mode == QLatin1String("submit")) {
        layout->addWidget(first);
        if (!stamps.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return 2;
        QObject::connect(first, &QLineEdit::returnPressed, [&] {
            stamps.write(first->text().toUtf8() + '\n');
            first->clear();
        });
    } else if (mode == QLatin1String("lines")) {
        layout->addWidget(area);
        QObject::connect(area, &QPlainTextEdit::textChanged, save);
    } else {
        layout->addWidget(first);
        layout->addWidget(second);
        for (QLineEdit* e : {first, second}) {
            QObject::connect(e, &QLineEdit::textChanged, save);
            QObject::connect(e, &QLineEdit::returnPressed, [&] {
                ++enters;
                save();
            });
        }
        QObject::connect(&app, &QApplication::focusChanged, save);
    }
    window.resize(400, 300);
    window.show();
    if (mode != QLatin1String("stamps") && mode != QLatin1String("submit"))
        save();
    return app.exec();
}
