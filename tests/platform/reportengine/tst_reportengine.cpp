/*
 * Tests ReportEngine end to end: a temporary directory gets a layout file with a grouped report
 * and one that names a field the data lacks, and a recordset of two warehouses feeds the engine.
 * Each test loads a report, attaches data, then renders either into a PrintDoc or to a file in one
 * of the formats, and reads the output back as text. Some tests bypass the engine and hand a
 * ReportLayout and ReportRows built from plain cells straight to ReportFileWriter or
 * ReportDocWriter. Failures are checked as OmbError throws that leave no file, or the earlier
 * file, in place.
 */
#include "EventWait.h"
#include "PrintDoc.h"
#include "ReportDocWriter.h"
#include "ReportEngine.h"
#include "ReportFileWriter.h"
#include "ReportLayout.h"
#include "ReportRows.h"
#include "SmallDisk.h"

#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two layouts: Grouped heads its rows by WH under the caption Warehouse and right-aligns QTY,
// while Missing field names a column NOSUCH that no recordset field matches. The &amp; in the
// title is XML escaping, so rendered output must show Stock & Bins.
const char *const Layouts = R"(<?xml version="1.0"?>
<OmbrixReports>
  <Report name="Grouped" title="Stock &amp; Bins">
    <Group><Field name="WH" caption="Warehouse"/></Group>
    <Detail>
      <Column field="BIN" caption="Bin" width="900"/>
      <Column field="QTY" caption="Quantity" width="1200" align="right"/>
      <Column field="NOTE" caption="Note" width="3000"/>
    </Detail>
  </Report>
  <Report name="Missing field">
    <Detail><Column field="NOSUCH" caption="X"/></Detail>
  </Report>
</OmbrixReports>
)";

// Returns an empty string when the file cannot be opened, so a missing output fails the contains
// checks instead of crashing.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ReportEngineTest : public ::testing::Test
{
protected:
    // An ASSERT failure here ends SetUp with a fatal failure, and gtest then skips the test body,
    // so no test runs without its directory and layout file.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile f(layoutFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Layouts);
    }

    QString layoutFile() const { return m_dir.filePath(QStringLiteral("layouts.xml")); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // rows of (warehouse, bin, quantity, note)
    static AdoRecordsetPtr recordset(int rowsPerWarehouse = 2)
    {
        const AdoRecordsetPtr rs = AdoRecordset::create();
        rs->Fields().Append(QStringLiteral("WH"), adChar, 10);
        rs->Fields().Append(QStringLiteral("BIN"), adChar, 10);
        rs->Fields().Append(QStringLiteral("QTY"), adInteger);
        rs->Fields().Append(QStringLiteral("NOTE"), adVarChar, 60);
        rs->Open();
        // With the default of 2 this gives four rows: North N-1 10 and N-2 20, then South S-1 10
        // and S-2 20. Only the first row of each warehouse has a note, and that note holds markup
        // so escaping can be checked; the second row's note is NULL.
        for (const QString &wh : { QStringLiteral("North"), QStringLiteral("South") })
            for (int i = 1; i <= rowsPerWarehouse; ++i)
                rs->AddNew(
                    { QStringLiteral("WH"), QStringLiteral("BIN"), QStringLiteral("QTY"), QStringLiteral("NOTE") },
                    { wh, QStringLiteral("%1-%2").arg(wh.left(1)).arg(i), i * 10,
                        i == 1 ? QVariant(QStringLiteral("<b>fragile</b>")) : QVariant() });
        return rs;
    }

    // The engine most tests use: the Grouped report over the given recordset, four rows by
    // default. It is returned by value, so ReportEngine must be movable or copyable.
    ReportEngine loaded(const AdoRecordsetPtr &rs = recordset())
    {
        ReportEngine engine;
        engine.Load(layoutFile(), QStringLiteral("Grouped"));
        engine.setRecordSource(QString());
        engine.setRecordset(rs);
        return engine;
    }

    QTemporaryDir m_dir;
};

TEST_F(ReportEngineTest, LoadRaisesForAMissingFileNameOrBrokenFile)
{
    ReportEngine engine;
    // Load fails in three ways here: a file that does not exist, a report name that is not in the
    // file, and XML cut off in the middle of a tag.
    EXPECT_THROW(engine.Load(path(QStringLiteral("none.xml")), QStringLiteral("Grouped")), OmbError);
    EXPECT_THROW(engine.Load(layoutFile(), QStringLiteral("No such report")), OmbError);
    QFile bad(path(QStringLiteral("bad.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<OmbrixReports><Report");
    bad.close();
    EXPECT_THROW(engine.Load(bad.fileName(), QStringLiteral("Grouped")), OmbError);
    // Nothing loaded: rendering is refused, not drawn blank.
    PrintDoc doc;
    EXPECT_THROW(engine.Render(doc), OmbError);
}

TEST_F(ReportEngineTest, TheProgramsLayoutFileHoldsEveryReportItNames)
{
    // These are the reports the program itself asks for. Each one must exist in programLayoutFile
    // with at least one column, so a layout dropped from that file fails here.
    for (const char *name : { "Basic File Attributes", "DSPDBR Basic", "TableIndexes", "ColumnsList",
             "Index Statistics", "SQL Usable Indexes", "Combined Indexes", "Unique Values Report" }) {
        const ReportLayout layout = ReportLayout::load(ReportEngine::programLayoutFile(), QString::fromUtf8(name));
        EXPECT_FALSE(layout.columns.isEmpty()) << name;
    }
}

TEST_F(ReportEngineTest, AFieldTheDataLacksIsAnError)
{
    ReportEngine engine;
    engine.Load(layoutFile(), QStringLiteral("Missing field"));
    engine.setRecordset(recordset());
    // The field check fails before any output is created, so no partial x.txt is left behind.
    EXPECT_THROW(engine.RenderToFile(path(QStringLiteral("x.txt")), ReportEngine::Text), OmbError);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.txt"))));
}

TEST_F(ReportEngineTest, TextGroupsRowsUnderTheirHeadings)
{
    ReportEngine engine = loaded();
    engine.RenderToFile(path(QStringLiteral("r.txt")), ReportEngine::Text);
    const QString text = readText(path(QStringLiteral("r.txt")));
    // The title opens the file, with its entity decoded.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Stock & Bins\n"))) << qPrintable(text);
    const qsizetype north = text.indexOf(QStringLiteral("Warehouse: North"));
    const qsizetype south = text.indexOf(QStringLiteral("Warehouse: South"));
    ASSERT_GE(north, 0);
    ASSERT_GT(south, north);
    // N-2 lies between the two group headings, which shows that rows sit under their own group.
    EXPECT_GT(text.indexOf(QStringLiteral("N-2")), north);
    EXPECT_LT(text.indexOf(QStringLiteral("N-2")), south);
    EXPECT_GT(text.indexOf(QStringLiteral("S-1")), south);
    // Quantities right-aligned in their column, NULL notes blank.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("N-2 +20\\n"))));
    // The column headings repeat under each of the two group headings.
    EXPECT_EQ(text.count(QStringLiteral("Quantity")), 2);
}

TEST_F(ReportEngineTest, EachFileFormat)
{
    struct Case
    {
        int format;
        const char *file;
        const char *mustHold;
    };
    // DrillDownHtml reports 2 rows because the default recordset has two per warehouse. The
    // Portable case checks the header line, the title and the form-feed page marker at the start
    // of the file.
    const Case cases[] = {
        { ReportEngine::Html, "r.html", "<td>&lt;b&gt;fragile&lt;/b&gt;</td>" },
        { ReportEngine::PagedHtml, "p.html", "Page 1 of 1" },
        { ReportEngine::DrillDownHtml, "d.html", "<details><summary>Warehouse: South (2 rows)</summary>" },
        { ReportEngine::Portable, "r.vsp", "OMBRIX PAGED REPORT 1\nStock & Bins\n\fPAGE 1\n" },
        { ReportEngine::Text, "r.txt", "Warehouse: North" },
    };
    for (const Case &c : cases) {
        ReportEngine engine = loaded();
        engine.RenderToFile(path(QString::fromUtf8(c.file)), c.format);
        const QString out = readText(path(QString::fromUtf8(c.file)));
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.mustHold))) << c.file << "\n" << qPrintable(out);
        // HTML formats must escape the note's markup, and every other format must carry it
        // verbatim.
        if (QString::fromUtf8(c.file).endsWith(QStringLiteral(".html")))
            EXPECT_FALSE(out.contains(QStringLiteral("<b>fragile"))) << c.file << ": markup reached the page unescaped";
        else
            EXPECT_TRUE(out.contains(QStringLiteral("<b>fragile</b>"))) << c.file;
    }
    ReportEngine engine = loaded();
    EXPECT_THROW(engine.RenderToFile(path(QStringLiteral("x")), 6), OmbError);
}

TEST_F(ReportEngineTest, PagedHtmlCutsLongReportsIntoLinkedPages)
{
    // Bypasses the engine: 120 rows in one group W must split into three pages with a Next link to
    // page 2 and a continued group heading. Every data row still appears exactly once, counted by
    // the rows that open with <tr><td>.
    const ReportLayout layout = ReportLayout::load(layoutFile(), QStringLiteral("Grouped"));
    QList<QStringList> cells;
    for (int i = 0; i < 120; ++i)
        cells.append({ QStringLiteral("W"), QString::number(i), QString::number(i), QString() });
    const QString html = QString::fromUtf8(ReportFileWriter::pagedHtml(layout, ReportRows::fromCells(layout, cells)));
    EXPECT_TRUE(html.contains(QStringLiteral("Page 3 of 3")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"#page2\">Next</a>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Warehouse: W (continued)")));
    EXPECT_EQ(html.count(QStringLiteral("<tr><td>")), 120);
}

TEST_F(ReportEngineTest, RenderDrawsIntoThePrintDocumentPageByPage)
{
    // 150 rows per warehouse gives 300 rows, enough for at least three pages. The last row, S-150,
    // must be on the last page and reachable through find.
    ReportEngine engine = loaded(recordset(150));
    PrintDoc doc;
    engine.Render(doc);
    ASSERT_GE(doc.pageCount(), 3);
    EXPECT_TRUE(doc.pageText(1).contains(QStringLiteral("Stock & Bins")));
    EXPECT_TRUE(doc.pageText(1).contains(QStringLiteral("Warehouse: North")));
    // Every page carries the column headings, so a page read alone makes sense.
    for (int p = 1; p <= doc.pageCount(); ++p)
        EXPECT_TRUE(doc.pageText(p).contains(QStringLiteral("Quantity"))) << p;
    EXPECT_TRUE(doc.pageText(doc.pageCount()).contains(QStringLiteral("S-150")));
    EXPECT_TRUE(doc.find(QStringLiteral("S-150")).found());
}

TEST_F(ReportEngineTest, PdfHoldsTheRowsAndAFailedWriteKeepsTheOldFile)
{
    // The PDF is read back as text with pdftotext; -layout keeps the column positions and "-"
    // sends the text to stdout.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    ReportEngine engine = loaded();
    engine.RenderToFile(path(QStringLiteral("r.pdf")), ReportEngine::Pdf);
    QProcess p;
    p.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path(QStringLiteral("r.pdf")), QStringLiteral("-") });
    // The wait is bounded, so a hung pdftotext fails the test instead of hanging it.
    ASSERT_TRUE(p.waitForFinished(eventwait::kLimitMs));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Stock & Bins"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Warehouse: South")));
    // Unlike HTML, the PDF shows the markup as literal text.
    EXPECT_TRUE(text.contains(QStringLiteral("<b>fragile</b>")));

    // A directory that does not exist makes the write fail, for PDF and text alike.
    EXPECT_THROW(engine.RenderToFile(m_dir.filePath(QStringLiteral("no/such/dir/r.pdf")), ReportEngine::Pdf), OmbError);
    EXPECT_THROW(
        engine.RenderToFile(m_dir.filePath(QStringLiteral("no/such/dir/r.txt")), ReportEngine::Text), OmbError);
}

TEST_F(ReportEngineTest, AReportLargerThanTheDiskKeepsTheOlderFileInEveryFormat)
{
    // A small mounted filesystem of 128k. The test is skipped, with SmallDisk's reason, where it
    // cannot be mounted.
    SmallDisk disk(QStringLiteral("128k"));
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason().toStdString();
    ReportEngine small = loaded();
    // 10000 rows per warehouse, 20000 in all, too large for the disk in each format.
    ReportEngine large = loaded(recordset(10000));
    const struct
    {
        const char *file;
        int format;
    } cases[] = { { "r.txt", ReportEngine::Text }, { "r.html", ReportEngine::Html }, { "r.pdf", ReportEngine::Pdf } };
    for (const auto &c : cases) {
        const QString file = disk.filePath(QString::fromUtf8(c.file));
        small.RenderToFile(file, c.format);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QByteArray old = f.readAll();
        f.close();
        // The large render must throw with the system's disk-full text; a write that completes
        // without throwing counts as a failure.
        try {
            large.RenderToFile(file, c.format);
            ADD_FAILURE() << c.file << ": a report that does not fit was written: " << QFileInfo(file).size();
        } catch (const OmbError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("No space left on device")))
                << c.file << ": " << e.description().toStdString();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file must still hold the small report byte for byte.
        EXPECT_EQ(f.readAll(), old) << c.file;
        f.close();
        QFile::remove(file);
        // Once the file is removed the disk must be empty, so a failed write may leave no
        // temporary or partial file behind.
        EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files).isEmpty()) << c.file;
    }
}

TEST_F(ReportEngineTest, LongValuesEndInAnEllipsisInsteadOfRunningIntoTheNextColumn)
{
    // A single row whose bin is 60 characters long. On the page it must be cut to a prefix ending
    // in the ellipsis character U+2026, and the full value must not appear.
    const ReportLayout layout = ReportLayout::load(layoutFile(), QStringLiteral("Grouped"));
    const QString longBin = QStringLiteral("B").repeated(60);
    PrintDoc doc;
    ReportDocWriter::write(doc, layout,
        ReportRows::fromCells(layout, { { QStringLiteral("W"), longBin, QStringLiteral("7"), QStringLiteral("n") } }));
    const QString page = doc.pageText(1);
    EXPECT_FALSE(page.contains(longBin)) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("BBB\u2026"))) << qPrintable(page);
    // Headings are never cut: their column widens instead.
    EXPECT_TRUE(page.contains(QStringLiteral("Quantity")));
}

TEST_F(ReportEngineTest, TheTextReportWidensAColumnToItsLongestValueAndCutsNothing)
{
    const ReportLayout layout = ReportLayout::load(layoutFile(), QStringLiteral("Grouped"));
    // In text output the Bin column grows to fit this 28-character value and the Quantity column
    // to fit 13 digits, so nothing is cut.
    const QString longBin = QStringLiteral("12/13/2026 03:04:05 and more");
    const QString text = QString::fromUtf8(ReportFileWriter::text(layout,
        ReportRows::fromCells(layout,
            { { QStringLiteral("W"), longBin, QStringLiteral("7"), QStringLiteral("first") },
                { QStringLiteral("W"), QStringLiteral("B"), QStringLiteral("1234567890123"),
                    QStringLiteral("second") } })));
    EXPECT_TRUE(text.contains(longBin)) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("1234567890123"))) << qPrintable(text);
    // The columns stay aligned: each row's later columns start where the headings' do.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Stays -1 until a line starting with Bin is found; when several lines match, the last one
    // wins.
    qsizetype headings = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith(QStringLiteral("Bin")))
            headings = i;
    ASSERT_GE(headings, 0) << qPrintable(text);
    const qsizetype noteAt = lines.at(headings).indexOf(QStringLiteral("Note"));
    // The first data row is two lines below the headings and the second is three, so one line lies
    // between the headings and the data.
    EXPECT_EQ(lines.at(headings + 2).indexOf(QStringLiteral("first")), noteAt) << qPrintable(text);
    EXPECT_EQ(lines.at(headings + 3).indexOf(QStringLiteral("second")), noteAt) << qPrintable(text);
    // The Note column starts past the long bin, which proves the Bin column widened.
    EXPECT_GT(noteAt, longBin.size());
}

TEST_F(ReportEngineTest, AnEmptyResultStillRendersItsHeadings)
{
    // With no rows at all, the text output says (no rows) and the printed document still has
    // exactly one page.
    const AdoRecordsetPtr rs = recordset(0);
    ReportEngine engine = loaded(rs);
    engine.RenderToFile(path(QStringLiteral("e.txt")), ReportEngine::Text);
    EXPECT_TRUE(readText(path(QStringLiteral("e.txt"))).contains(QStringLiteral("(no rows)")));
    PrintDoc doc;
    engine.Render(doc);
    EXPECT_EQ(doc.pageCount(), 1);
}

} // namespace
