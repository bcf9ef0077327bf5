/*
 * Checks the catalog reports against a live host session on the CATDEMO library, which SetUp drops
 * before each test. Most tests first read the rows straight from CatalogReportData or
 * IndexReportRows and compare field values. They then drive the matching report through the router
 * dialog and the scripted file dialog, to a text file and, when pdftotext is on the PATH, to a
 * PDF. Other tests cover the error paths: host commands that fail, names rejected before a command
 * is built, destinations that are cancelled, a second report started while one is asking, and
 * tables that are missing or have no indexes. TearDown deletes every PrintPreview a test leaves
 * open.
 */
#include "CatalogModel.h"
#include "CatalogReportData.h"
#include "CatalogReportSql.h"
#include "CatalogReports.h"
#include "EventWait.h"
#include "HostSessionTest.h"
#include "IndexReportRows.h"
#include "ModalHelpers.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ReportRoute.h"
#include "ScriptedUserPrompt.h"
#include "ShellUtilities.h"
#include "sqlSimpleTable.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs pdftotext in layout mode with its output sent to stdout and waits up to
// eventwait::kLimitMs. If the tool does not start or does not finish in time, a marker text comes
// back; it holds none of the expected strings, so the checks fail and print it.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(eventwait::kLimitMs))
        return QStringLiteral("<pdftotext did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Column values of every row, read by field name.
QStringList column(AdoRecordset &rs, const QString &field)
{
    QStringList values;
    if (rs.Eof() && rs.Bof())
        return values;
    rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext())
        values.append(rs.Fields().Item(field).Value().toString().trimmed());
    return values;
}

class CatalogReportsTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        // When the base SetUp skipped the test (for example with no host) or failed fatally,
        // nothing else runs, so no connection is opened and no library is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        // The main connection is opened before the library is dropped, and the tests below read
        // through it.
        openMainConnection();
        // Every test reads the catalog afresh, statistics included.
        DropLibrary(QStringLiteral("CATDEMO"));
    }
    void TearDown() override
    {
        QList<QPointer<PrintPreview>> previews;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<PrintPreview *>(w))
                previews.append(p);
        for (const QPointer<PrintPreview> &p : previews)
            delete p.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HostSessionTest::TearDown();
    }

    // Runs a report with the router answered with route and the file dialog with path.
    void toFile(const std::function<void()> &report, int route, const QString &path)
    {
        // Picks the route in the router's combo and presses OK. The file path is then scripted for
        // the dialog that follows, and after the report the busy depth must be 0.
        whenModalOpens([route](QWidget *router) {
            router->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(route);
            QTest::mouseClick(router->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        m_prompt.chooseOpen(path);
        report();
        EXPECT_EQ(BusyDepth(), 0);
    }

    // Each report to text and PDF; both must hold every expected text.
    void expectInTextAndPdf(const std::function<void()> &report, const QString &name, const QStringList &expected)
    {
        // Route 1 writes the text file and route 2 the PDF. Both are checked against the same
        // expected strings.
        const QString txt = m_dir.filePath(name + QStringLiteral(".txt"));
        toFile(report, 1, txt);
        const QString text = readFile(txt);
        for (const QString &e : expected)
            EXPECT_TRUE(text.contains(e)) << qPrintable(name) << " text lacks " << qPrintable(e) << "\n"
                                          << qPrintable(text);
        // Without pdftotext the function returns here, so only the text checks run; the check that
        // no question was asked is reached only on the PDF path.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return;
        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        toFile(report, 2, pdf);
        const QString fromPdf = pdfText(pdf);
        for (const QString &e : expected)
            EXPECT_TRUE(fromPdf.contains(e)) << qPrintable(name) << " PDF lacks " << qPrintable(e) << "\n"
                                             << qPrintable(fromPdf);
        EXPECT_TRUE(m_prompt.questions().isEmpty()) << qPrintable(m_prompt.questions().value(0).text);
    }

    // Returns the preview only when exactly one top-level PrintPreview exists. With none, or with
    // two or more, it returns nullptr, so a non-null result proves a single preview is open.
    PrintPreview *onlyPreview() const
    {
        PrintPreview *found = nullptr;
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<PrintPreview *>(w)) {
                found = p;
                ++n;
            }
        return n == 1 ? found : nullptr;
    }

    ScriptedUserPrompt m_prompt;
    CatalogReports m_reports;
    QTemporaryDir m_dir;
};

TEST_F(CatalogReportsTest, FileAttributesOfAHostFile)
{
    // The attributes recordset for one file has exactly one row, so each field is compared with a
    // one-element list.
    const AdoRecordsetPtr rs = CatalogReportData::fileAttributes(
        session->MainConnection(), QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
    EXPECT_EQ(column(*rs, QStringLiteral("PHFILE")), QStringList { QStringLiteral("SHIPMENT") });
    EXPECT_EQ(column(*rs, QStringLiteral("PHLIB")), QStringList { QStringLiteral("CATDEMO") });
    EXPECT_EQ(column(*rs, QStringLiteral("PHTXT")), QStringList { QStringLiteral("Shipments") });
    EXPECT_EQ(column(*rs, QStringLiteral("PHDTAT")), QStringList { QStringLiteral("*Data") });
    expectInTextAndPdf(
        [&] { m_reports.ReportBasicFileAttributes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), false); },
        QStringLiteral("attributes"),
        { QStringLiteral("Basic File Attributes"), QStringLiteral("File: SHIPMENT"), QStringLiteral("Shipments"),
            QStringLiteral("*Data") });
}

TEST_F(CatalogReportsTest, DatabaseRelationsListTheDependentsWithTheirTexts)
{
    const AdoRecordsetPtr rs = CatalogReportData::databaseRelations(
        session->MainConnection(), QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
    // WHREFI holds the dependent files; SHIPBYWGT and SHIPBYDATE must both be among them.
    const QStringList dependents = column(*rs, QStringLiteral("WHREFI"));
    EXPECT_TRUE(dependents.contains(QStringLiteral("SHIPBYWGT"))) << dependents.join(',').toStdString();
    EXPECT_TRUE(dependents.contains(QStringLiteral("SHIPBYDATE")));
    expectInTextAndPdf(
        [&] { m_reports.ReportDatabaseRelations(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), false); },
        QStringLiteral("relations"),
        { QStringLiteral("Database Relations"), QStringLiteral("SHIPBYWGT"), QStringLiteral("Shipments by weight"),
            QStringLiteral("Access Path") });
}

TEST_F(CatalogReportsTest, TableIndexesListEveryKeyFieldOfEveryIndex)
{
    const AdoRecordsetPtr rs = CatalogReportData::tableIndexes(
        session->MainConnection(), QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
    const QStringList names = column(*rs, QStringLiteral("FNAME"));
    // Each of these two indexes has two key fields, so its name shows up on two rows, one per key
    // field.
    EXPECT_EQ(names.count(QStringLiteral("SHIPBYWGT")), 2) << names.join(',').toStdString();
    EXPECT_EQ(names.count(QStringLiteral("SHIPBYCARR")), 2);
    expectInTextAndPdf(
        [&] { m_reports.ReportTableIndexes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), false); },
        QStringLiteral("indexes"),
        { QStringLiteral("Table Indexes"), QStringLiteral("Index: SHIPBYWGT"), QStringLiteral("WEIGHT"),
            QStringLiteral("CARRIER") });
}

TEST_F(CatalogReportsTest, ColumnsOfATableAndOfALibrary)
{
    const AdoRecordsetPtr rs = CatalogReportData::tableColumns(
        session->MainConnection(), QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"));
    EXPECT_EQ(column(*rs, QStringLiteral("COLUMN_NAME")),
        (QStringList { QStringLiteral("WH_NO"), QStringLiteral("WH_NAME") }));
    expectInTextAndPdf(
        [&] { m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"), false); },
        QStringLiteral("tablecolumns"),
        { QStringLiteral("Columns List"), QStringLiteral("Table: WAREHOUSE"), QStringLiteral("WH_NAME"),
            QStringLiteral("Warehouse name") });

    // The library-wide column rows must already come sorted by table name, which the comparison
    // with a sorted copy checks.
    const AdoRecordsetPtr all = CatalogReportData::schemaColumns(session->MainConnection(), QStringLiteral("CATDEMO"));
    const QStringList tables = column(*all, QStringLiteral("TABLE_NAME"));
    EXPECT_TRUE(tables.contains(QStringLiteral("BIN")));
    EXPECT_TRUE(tables.contains(QStringLiteral("STOCK")));
    QStringList sorted = tables;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tables, sorted);
    expectInTextAndPdf([&] { m_reports.ReportSchemaColumns(QStringLiteral("CATDEMO")); }, QStringLiteral("library"),
        { QStringLiteral("Table: BIN"), QStringLiteral("Table: STOCK"), QStringLiteral("AISLE") });
}

TEST_F(CatalogReportsTest, ScreenOnlyReportsOpenAPreviewWithoutAsking)
{
    // With the screen-only flag set, no router and no question come up. A preview opens at
    // page-width zoom and the route is left at Screen.
    m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"), true);
    PrintPreview *preview = onlyPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->VP().zoomMode(), PrintDoc::ZoomPageWidth);
    EXPECT_TRUE(preview->VP().pageText(1).contains(QStringLiteral("WH_NAME")));
    EXPECT_TRUE(m_prompt.asked().isEmpty());
    EXPECT_EQ(ReportRoute::value(), ReportRoute::Screen);
    EXPECT_EQ(BusyDepth(), 0);
    // Saves an image of the preview beside the test executable. The test does not read it back.
    preview->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("catalogreports_preview.png")));
}

TEST_F(CatalogReportsTest, AFailingHostCommandShowsTheHostsMessage)
{
    // The first pass runs the attributes report and the second the relations report. Questions add
    // up across passes, so the count is relations + 1.
    for (int relations = 0; relations < 2; ++relations) {
        m_prompt.answer(UserPrompt::Ok);
        if (relations)
            m_reports.ReportDatabaseRelations(QStringLiteral("CATDEMO"), QStringLiteral("NOSUCHFILE"), true);
        else
            m_reports.ReportBasicFileAttributes(QStringLiteral("CATDEMO"), QStringLiteral("NOSUCHFILE"), true);
        ASSERT_EQ(m_prompt.questions().size(), relations + 1);
        const QString text = m_prompt.questions().last().text;
        // The host's message must name the missing file, must not be an authorization message,
        // must carry the application's title, and must leave no preview behind.
        EXPECT_TRUE(text.contains(QStringLiteral("NOSUCHFILE"))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("Not authorized"))) << qPrintable(text);
        EXPECT_EQ(m_prompt.questions().last().title, QStringLiteral("Ombrix Enterprise"));
        EXPECT_EQ(BusyDepth(), 0);
        EXPECT_EQ(onlyPreview(), nullptr);
    }
}

TEST_F(CatalogReportsTest, NamesThatAreNoHostNamesNeverReachTheCommand)
{
    // A name with command syntax in it, a quote, a 12-character name and an empty name. Each must
    // give an empty command for both reports, and the relations data call must throw OmbError
    // instead of running anything.
    for (const QString &file : { QStringLiteral("SHIPMENT) OUTFILE(QGPL/X"), QStringLiteral("A'B"),
             QStringLiteral("TOOLONGNAME1"), QString() }) {
        EXPECT_TRUE(CatalogReportSql::databaseRelationsCommand(QStringLiteral("CATDEMO"), file).isEmpty());
        EXPECT_TRUE(CatalogReportSql::fileAttributesCommand(QStringLiteral("CATDEMO"), file).isEmpty());
        EXPECT_THROW(
            CatalogReportData::databaseRelations(session->MainConnection(), QStringLiteral("CATDEMO"), file), OmbError);
    }
    // The library name is trimmed, but its case is kept as given, inside the DSPFD command text.
    EXPECT_EQ(CatalogReportSql::fileAttributesCommand(QStringLiteral(" catdemo "), QStringLiteral("SHIPMENT")),
        QStringLiteral(
            "DSPFD FILE(catdemo/SHIPMENT) TYPE(*ATR) OUTPUT(*OUTFILE) FILEATR(*PF) OUTFILE(QTEMP/DSPFDATR)"));
}

TEST_F(CatalogReportsTest, NoDestinationRunsNothing)
{
    // Router closed without OK.
    whenModalOpens([](QWidget *router) { router->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click(); });
    m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"), false);
    EXPECT_TRUE(m_prompt.asked().isEmpty());
    EXPECT_EQ(ReportRoute::value(), ReportRoute::None);
    // File dialog cancelled.
    whenModalOpens([](QWidget *router) {
        router->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(1);
        router->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    // Cancelling the file dialog after choosing the text route gives exactly one file dialog,
    // shown with an empty filter. The route and the last file name end up cleared, and no preview
    // is open.
    m_prompt.cancelOpen();
    m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"), false);
    ASSERT_EQ(m_prompt.fileDialogs().size(), 1);
    EXPECT_EQ(m_prompt.fileDialogs().first().filter, QString());
    EXPECT_EQ(ReportRoute::value(), ReportRoute::None);
    EXPECT_EQ(ReportDestination::lastFileName(), QString());
    EXPECT_EQ(onlyPreview(), nullptr);
    EXPECT_EQ(BusyDepth(), 0);
}

TEST_F(CatalogReportsTest, ASecondReportWhileOneAsksIsNotStarted)
{
    int routers = 0;
    // While the router is open, a second report is requested. It must not open another router or
    // run; only the first report, confirmed with the combo as it opened, goes on to its preview.
    whenModalOpens([&](QWidget *router) {
        ++routers;
        // The user starts another report from the diagram while the router waits.
        m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("BIN"), true);
        router->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"), false);
    EXPECT_EQ(routers, 1);
    ASSERT_NE(onlyPreview(), nullptr);
    EXPECT_TRUE(onlyPreview()->VP().pageText(1).contains(QStringLiteral("WAREHOUSE")));
    EXPECT_EQ(BusyDepth(), 0);
    // Once it is done the next one runs.
    m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("BIN"), true);
    int previews = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        previews += qobject_cast<PrintPreview *>(w) ? 1 : 0;
    EXPECT_EQ(previews, 2);
}

TEST_F(CatalogReportsTest, TheLayoutFileIsFoundFromAnyCurrentDirectory)
{
    const QString before = QDir::currentPath();
    // The working directory is moved to the temporary one for the report and set back before the
    // assertions, so a failure does not leave it changed.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    m_reports.ReportTableIndexes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), true);
    QDir::setCurrent(before);
    ASSERT_NE(onlyPreview(), nullptr);
    EXPECT_TRUE(onlyPreview()->VP().pageText(1).contains(QStringLiteral("SHIPBYCARR")));
    EXPECT_TRUE(m_prompt.asked().isEmpty());
}

// Rows as "field=value|field=value" for the fields named.
QStringList rowTexts(AdoRecordset &rs, const QStringList &fields)
{
    // Each row becomes the trimmed values of the named fields, in the given order, joined by '|'.
    // Field names are not included, and an empty recordset gives an empty list.
    QStringList out;
    if (rs.Bof() && rs.Eof())
        return out;
    rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList parts;
        for (const QString &f : fields)
            parts.append(rs.Fields().Item(f).Value().toString().trimmed());
        out.append(parts.join(QLatin1Char('|')));
    }
    return out;
}

TEST_F(CatalogReportsTest, IndexStatisticsOfEveryKeyColumn)
{
    const AdoRecordsetPtr rs = IndexReportRows::indexStatistics(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
    // One row per key column, ordered by index name and then column number. NUNI is the number of
    // distinct key values; TBLRECS and IXRECS are both 5 row counts. SHIPBYDATE's only key is
    // descending.
    EXPECT_EQ(rowTexts(*rs,
                  { QStringLiteral("IXTBL"), QStringLiteral("IXCOLNUM"), QStringLiteral("IXCOL"),
                      QStringLiteral("ASCDESC"), QStringLiteral("ISUNIQUE"), QStringLiteral("IXLIB"),
                      QStringLiteral("NUNI"), QStringLiteral("TBLRECS"), QStringLiteral("IXRECS") }),
        (QStringList { QStringLiteral("SHIPBYCARR|1|CARRIER|Asc|Y|CATDEMO|3|5|5"),
            QStringLiteral("SHIPBYCARR|2|SHIP_NO|Asc|Y|CATDEMO|5|5|5"),
            QStringLiteral("SHIPBYDATE|1|SHIPPED|Desc|N|CATDEMO|4|5|5"),
            QStringLiteral("SHIPBYWGT|1|WEIGHT|Asc|N|CATDEMO|3|5|5"),
            QStringLiteral("SHIPBYWGT|2|CARRIER|Asc|N|CATDEMO|5|5|5"),
            QStringLiteral("SHIPMENT|1|SHIP_NO|Asc|Y|CATDEMO|5|5|5") }));
    // The index's own text, and the column's beside it.
    EXPECT_TRUE(rowTexts(*rs, { QStringLiteral("IXDESC") }).contains(QStringLiteral("Shipments by weight")));
    expectInTextAndPdf(
        [&] { m_reports.ReportIndexStatistics(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), false); },
        QStringLiteral("statistics"),
        { QStringLiteral("Index Statistics"), QStringLiteral("Index: SHIPBYWGT"), QStringLiteral("SHIPPED"),
            QStringLiteral("Desc") });
}

TEST_F(CatalogReportsTest, UsableIndexesKeepTheUniqueFlagOnceStatisticsAreRead)
{
    const QStringList fields { QStringLiteral("IXTBL"), QStringLiteral("IXCOLNUM"), QStringLiteral("ISUNIQUE"),
        QStringLiteral("ASCDESC"), QStringLiteral("DATATYPE") };
    const AdoRecordsetPtr before
        = IndexReportRows::usableIndexes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
    const QStringList rows = rowTexts(*before, fields);
    // Six rows, one per key column, the same six as in the statistics test.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows.contains(QStringLiteral("SHIPBYWGT|1|N|Asc|DECIMAL"))) << rows.join('\n').toStdString();
    // Statistics read (by the unique values report) do not turn every index unique.
    const AdoRecordsetPtr unique = IndexReportRows::uniqueValues(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
    // ABSSEL is TBLRECS/NUNI and RELSEL is NUNI/TBLRECS. For SHIPBYCARR, 5/3 gives
    // 1.6666666666666667 and 3/5 gives 0.6; for SHIPBYDATE, 5/4 gives 1.25 and 4/5 gives 0.8. The
    // report text shows 1.6667.
    EXPECT_EQ(rowTexts(*unique,
                  { QStringLiteral("IXTBL"), QStringLiteral("IXCOL"), QStringLiteral("NUNI"), QStringLiteral("TBLRECS"),
                      QStringLiteral("ABSSEL"), QStringLiteral("RELSEL") }),
        (QStringList { QStringLiteral("SHIPBYCARR|CARRIER|3|5|1.6666666666666667|0.6"),
            QStringLiteral("SHIPBYDATE|SHIPPED|4|5|1.25|0.8"),
            QStringLiteral("SHIPBYWGT|WEIGHT|3|5|1.6666666666666667|0.6"),
            QStringLiteral("SHIPMENT|SHIP_NO|5|5|1|1") }));
    const AdoRecordsetPtr after = IndexReportRows::usableIndexes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"));
    // Reading the unique-value statistics must leave the usable-index rows as they were, the
    // ISUNIQUE flags included.
    EXPECT_EQ(rowTexts(*after, fields), rows);
    expectInTextAndPdf(
        [&] { m_reports.ReportUniqueValues(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), false); },
        QStringLiteral("unique"),
        { QStringLiteral("Unique Values"), QStringLiteral("SHIPBYDATE"), QStringLiteral("1.6667") });
    expectInTextAndPdf(
        [&] { m_reports.ReportSqlUsableIndexes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), false); },
        QStringLiteral("usable"), { QStringLiteral("SQL Usable Indexes"), QStringLiteral("Index: SHIPBYCARR") });
}

TEST_F(CatalogReportsTest, CombinedIndexesFindUnqualifiedTablesWhereTheyAre)
{
    auto ref = [](const QString &schema, const QString &table) {
        auto t = std::make_shared<sqlSimpleTable>();
        t->Schema = schema;
        t->TableName = table;
        return t;
    };
    // A library without BIN comes first in the catalog's order: BIN is still found in CATDEMO.
    GetLibrary(QStringLiteral("ALIBWITHOUTBIN"));
    const AdoRecordsetPtr rs = IndexReportRows::combinedIndexes(
        { { QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT") }, { QString(), QStringLiteral("BIN") } });
    const QStringList tables = rowTexts(*rs, { QStringLiteral("TABLE_NAME"), QStringLiteral("IXTBL") });
    EXPECT_TRUE(tables.contains(QStringLiteral("BIN|BIN"))) << tables.join(',').toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("SHIPMENT|SHIPBYWGT")));

    // The same table passed twice still gives one preview, which holds the SHIPBYWGT index.
    m_reports.ReportCombinedIndexes({ ref(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT")),
                                        ref(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT")) },
        true);
    ASSERT_NE(onlyPreview(), nullptr);
    EXPECT_EQ(onlyPreview()->VP().find(QStringLiteral("Index: SHIPBYWGT")).found(), true);

    m_prompt.answer(UserPrompt::Ok);
    // A missing unqualified table gives exactly one question, naming it. The extra library is
    // dropped at the end, but only when every ASSERT before it has passed.
    m_reports.ReportCombinedIndexes({ ref(QString(), QStringLiteral("NOSUCHTABLE")) }, true);
    ASSERT_EQ(m_prompt.questions().size(), 1);
    EXPECT_TRUE(m_prompt.questions().first().text.contains(
        QStringLiteral("NOSUCHTABLE could not be found in the collections of table data.")));
    EXPECT_EQ(BusyDepth(), 0);
    DropLibrary(QStringLiteral("ALIBWITHOUTBIN"));
}

TEST_F(CatalogReportsTest, ATableWithoutIndexesGivesNoReport)
{
    m_prompt.answer(UserPrompt::Ok);
    // SHIPMENT_HISTORY has no indexes: the statistics report says so in a single question.
    m_reports.ReportIndexStatistics(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT_HISTORY"), true);
    ASSERT_EQ(m_prompt.questions().size(), 1);
    EXPECT_EQ(m_prompt.questions().first().text, QStringLiteral("No Indexes on this physical file!"));
    // The usable-indexes and unique-values reports for the same table add no further question and
    // open no preview.
    m_reports.ReportSqlUsableIndexes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT_HISTORY"), true);
    m_reports.ReportUniqueValues(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT_HISTORY"), true);
    EXPECT_EQ(m_prompt.questions().size(), 1);
    EXPECT_EQ(onlyPreview(), nullptr);
    EXPECT_EQ(BusyDepth(), 0);

    // A table the library does not hold says so, and the pointer comes back.
    m_prompt.answer(UserPrompt::Ok);
    // A table the library lacks gives a second question that names it, and it must not be the
    // authority message. The busy depth must be back to 0 afterwards.
    m_reports.ReportIndexStatistics(QStringLiteral("CATDEMO"), QStringLiteral("NOSUCHTABLE"), true);
    ASSERT_EQ(m_prompt.questions().size(), 2);
    EXPECT_TRUE(m_prompt.questions().last().text.contains(QStringLiteral("NOSUCHTABLE")))
        << qPrintable(m_prompt.questions().last().text);
    EXPECT_FALSE(m_prompt.questions().last().text.contains(QStringLiteral("higher user authority")));
    EXPECT_EQ(BusyDepth(), 0);
}

} // namespace
