// Draws the benchmark results as a PNG: one row per measure, Fyro's value against the other
// tool's on a bar each, the longer bar filling the row, with the numbers written beside them.
//   bench_plot RESULTS.tsv OUT.png
// RESULTS.tsv lines: measure <TAB> Fyro <TAB> other name <TAB> other value <TAB> unit
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace
{

struct Row {
    QString measure, other, unit;
    double fyro = 0, value = 0;
};

QString number(double v)
{
    return QString::number(v, 'g', v < 0.01 ? 2 : 4);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    QList<Row> rows;
    // Read as bytes and decoded as UTF-8 line by line: the same with every Qt.
    while (!in.atEnd()) {
        QByteArray line = in.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const QStringList f = QString::fromUtf8(line).split('\t');
        if (f.size() >= 5)
            rows << Row{f[0], f[2], f[4], f[1].toDouble(), f[3].toDouble()};
    }

    const int width = 900, rowHeight = 64, top = 48, labelWidth = 300, barWidth = 340;
    QImage image(width, top + rowHeight * int(rows.size()) + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(16);
    p.setFont(bold);
    p.drawText(QRect(16, 10, width - 32, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Fyro against the alternatives (shorter is better)"));
    p.setFont(font);
    const QColor fyroColour(0x2e, 0x7d, 0x32), otherColour(0x9e, 0x9e, 0x9e);
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const int y = top + i * rowHeight;
        p.setPen(Qt::black);
        p.drawText(QRect(16, y, labelWidth - 24, rowHeight - 8),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, r.measure);
        const double most = std::max({r.fyro, r.value, 1e-9});
        const auto bar = [&](int yy, double v, const QColor& c, const QString& who) {
            const int w = std::max(2, int(barWidth * v / most));
            p.fillRect(labelWidth, yy, w, 20, c);
            p.setPen(Qt::black);
            p.drawText(labelWidth + w + 6, yy + 15, QStringLiteral("%1 %2 %3").arg(who, number(v), r.unit));
        };
        bar(y + 6, r.fyro, fyroColour, QStringLiteral("Fyro"));
        bar(y + 30, r.value, otherColour, r.other);
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawLine(16, y + rowHeight - 2, width - 16, y + rowHeight - 2);
    }
    p.end();
    return image.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
