// Prints, for growing sizes, the time of the result window's copy commands
// (the grid's text and the escaped HTML table of 10 columns) against writing
// the same text from the same cell texts with a plain loop, and the time of a
// total with groups laid onto the grid (one group per ten rows, a sum per group
// and a grand total) against a plain loop that sorts the rows by group and adds
// up the sums. Targets: linear growth, and the copies within 2x of the loop.
// bench_results_commands [rounds]: every size once per round (default 5), then
// median (min-max) over the rounds with the machine's load.
#include "DataWindowClipboard.h"
#include "FlexGrid.h"
#include "GridReportLayout.h"
#include "ombGridFlexTarget.h"
#include <ombGridReport/ombGridField.h>
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridReport.h>
#include <ombGridReport/ombGridSubtotal.h>

#include <BenchRounds.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace omb;

namespace {

QString cellText(int r, int c)
{
    switch (c) {
    case 0:
        return QString::number(r);
    case 1:
        return QString::number(r / 10);
    case 2:
        return QString::number((r * 7919) % 100000 / 100.0, 'f', 2);
    default:
        return (r % 97 == 0) ? QStringLiteral("a<b & \"c\" %1").arg(r) : QStringLiteral("cell%1_%2").arg(r).arg(c);
    }
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct CopyTimes
{
    double clip = 0, plain = 0, html = 0, plainHtml = 0;
};

CopyTimes copies(int rows)
{
    const int cols = 10;
    FlexGrid grid;
    grid.setCols(cols);
    grid.setRedraw(false);
    std::vector<QStringList> texts(std::size_t(rows) + 1, QStringList());
    for (int c = 0; c < cols; ++c) {
        const QString h = QStringLiteral("COL%1").arg(c);
        grid.setTextMatrix(0, c, h);
        texts[0] << h;
    }
    for (int r = 1; r <= rows; ++r) {
        QStringList &row = texts[std::size_t(r)];
        for (int c = 0; c < cols; ++c)
            row << cellText(r, c);
        grid.addRow(row);
    }
    grid.setRedraw(true);
    const FlexCellRange all { 0, 0, rows, cols - 1 };

    QElapsedTimer t;
    t.start();
    const QString clip = grid.gridModel()->clipText(all);
    const double clipMs = ms(t);
    t.start();
    QString plain;
    for (int r = 0; r <= rows; ++r) {
        if (r > 0)
            plain += QLatin1Char('\r');
        const QStringList &row = texts[std::size_t(r)];
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                plain += QLatin1Char('\t');
            plain += row[c];
        }
    }
    const double plainMs = ms(t);

    t.start();
    const QString html = DataWindowClipboard::htmlTable(grid, all);
    const double htmlMs = ms(t);
    t.start();
    QString plainHtml = QStringLiteral("<table><tr>\r\n");
    for (int c = 0; c < cols; ++c)
        plainHtml += QStringLiteral("<th>") + texts[0][c].toHtmlEscaped() + QStringLiteral("</th>\r\n");
    plainHtml += QStringLiteral("</tr>\r\n");
    for (int r = 0; r <= rows; ++r) {
        plainHtml += QStringLiteral("<tr>\r\n");
        for (int c = 0; c < cols; ++c)
            plainHtml
                += QStringLiteral("<td>") + texts[std::size_t(r)][c].toHtmlEscaped() + QStringLiteral("</td>\r\n");
        plainHtml += QStringLiteral("</tr>\r\n");
    }
    plainHtml += QStringLiteral("</table>");
    const double plainHtmlMs = ms(t);

    std::printf(
        "copy %7d rows x %d: text %8.1f ms (loop %8.1f ms, %.2fx, %s)  html %8.1f ms (loop %8.1f ms, %.2fx, %s)\n",
        rows, cols, clipMs, plainMs, clipMs / plainMs, clip == plain ? "same text" : "TEXT DIFFERS", htmlMs,
        plainHtmlMs, htmlMs / plainHtmlMs, html == plainHtml ? "same text" : "TEXT DIFFERS");
    return { clipMs, plainMs, htmlMs, plainHtmlMs };
}

struct TotalTimes
{
    double layout = 0, loop = 0;
};

TotalTimes totals(int rows)
{
    ombGridReport report;
    for (const char *name : { "R#", "GRP", "AMT" }) {
        auto f = std::make_shared<ombGridField>();
        f->setFieldName(QString::fromLatin1(name));
        f->setDataType(name[0] == 'R' ? 3 : 5);
        report.AddField(f);
    }
    FlexGrid grid;
    ombGridFlexTarget target(grid);
    report.MapToGridSetup(target);
    grid.setRedraw(false);
    grid.reserveRows(rows + 1);
    std::vector<QStringList> data;
    data.reserve(std::size_t(rows));
    QStringList row(3);
    for (int r = 1; r <= rows; ++r) {
        // Groups arrive out of order, as a result not sorted by its group column does.
        const int group = int((qint64(r) * 7919) % (rows / 10 + 1));
        const double amount = (r % 1000) / 10.0;
        row[0] = QString::number(r);
        row[1] = QString::number(group);
        row[2] = QString::number(amount, 'f', 1);
        grid.addRow(row);
        data.push_back(row);
    }
    auto g = std::make_shared<ombGridGroup>();
    g->setGroupField(QStringLiteral("GRP"));
    g->setCaption(QStringLiteral("Totals for %s"));
    report.AddGroup(g);
    auto s = std::make_shared<ombGridSubtotal>();
    s->setSubtotalField(QStringLiteral("AMT"));
    s->setTotalType(0);
    s->setGrandTotal(true);
    report.AddSubTotal(s);

    QElapsedTimer t;
    t.start();
    GridReportLayout::apply(report, grid);
    const double layoutMs = ms(t);

    // The same rows as texts: sorted by the group text, a caption row with the
    // group's sum after each group, and a grand total.
    t.start();
    std::vector<int> order(data.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
        [&data](int a, int b) { return data[std::size_t(a)][1] > data[std::size_t(b)][1]; });
    std::vector<QStringList> out;
    out.reserve(data.size() + data.size() / 10 + 2);
    double sum = 0;
    double grand = 0;
    std::size_t groups = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const QStringList &r = data[std::size_t(order[i])];
        out.push_back(r);
        const double amount = r[2].toDouble();
        sum += amount;
        grand += amount;
        if (i + 1 == order.size() || data[std::size_t(order[i + 1])][1] != r[1]) {
            out.push_back({ QString(), QStringLiteral("Totals for ") + r[1], QString::number(sum) });
            sum = 0;
            ++groups;
        }
    }
    out.push_back({ QString(), QStringLiteral("Grand Totals"), QString::number(grand) });
    const double loopMs = ms(t);
    std::printf("total %7d rows, %6zu groups: layout %8.1f ms (%6.0f ns/row); loop over the texts %7.1f ms (%.2fx); "
                "rows %d and %zu\n",
        rows, groups, layoutMs, layoutMs * 1e6 / rows, loopMs, layoutMs / loopMs, grid.rows(), out.size());
    return { layoutMs, loopMs };
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int copySizes[] = { 25000, 50000, 100000 };
    const int totalSizes[] = { 250000, 500000, 1000000 };
    // Every size once per round, in turn, so that a busy machine slows them alike.
    std::vector<CopyTimes> copyRuns[3];
    std::vector<TotalTimes> totalRuns[3];
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d (load %s)\n", round, qPrintable(ombbench::loadAverage()));
        for (int i = 0; i < 3; ++i)
            copyRuns[i].push_back(copies(copySizes[i]));
        for (int i = 0; i < 3; ++i)
            totalRuns[i].push_back(totals(totalSizes[i]));
    }
    std::printf("\n%d rounds, median (min-max), load %s\n", rounds, qPrintable(ombbench::loadAverage()));
    for (int i = 0; i < 3; ++i) {
        std::vector<double> clip, text, html, htmlRatio;
        for (const CopyTimes &t : copyRuns[i]) {
            clip.push_back(t.clip);
            text.push_back(t.clip / t.plain);
            html.push_back(t.html);
            htmlRatio.push_back(t.html / t.plainHtml);
        }
        std::printf("copy %7d rows: text %s ms, %s x the loop; html %s ms, %s x the loop\n", copySizes[i],
            qPrintable(ombbench::spreadText(clip, 1)), qPrintable(ombbench::spreadText(text, 2)),
            qPrintable(ombbench::spreadText(html, 1)), qPrintable(ombbench::spreadText(htmlRatio, 2)));
    }
    for (int i = 0; i < 3; ++i) {
        std::vector<double> layout, ratio;
        for (const TotalTimes &t : totalRuns[i]) {
            layout.push_back(t.layout);
            ratio.push_back(t.layout / t.loop);
        }
        std::printf("total %7d rows: layout %s ms, %s x the loop\n", totalSizes[i],
            qPrintable(ombbench::spreadText(layout, 1)), qPrintable(ombbench::spreadText(ratio, 2)));
    }
    return 0;
}
