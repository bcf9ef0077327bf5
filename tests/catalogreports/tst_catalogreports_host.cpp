#include "CatalogReportData.h"
#include "CatalogReportSql.h"
#include "CatalogReports.h"
#include "HostSessionTest.h"
#include "ModalHelpers.h"
#include "PrintDoc.h"
#include "PrintPreview.h"
#include "ReportRoute.h"
#include "ScriptedUserPrompt.h"
#include "ShellUtilities.h"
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

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    if (!p.waitForFinished(30000))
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
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        openMainConnection();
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
        const QString txt = m_dir.filePath(name + QStringLiteral(".txt"));
        toFile(report, 1, txt);
        const QString text = readFile(txt);
        for (const QString &e : expected)
            EXPECT_TRUE(text.contains(e)) << qPrintable(name) << " text lacks " << qPrintable(e) << "\n"
                                          << qPrintable(text);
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
    m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"), true);
    PrintPreview *preview = onlyPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->VP().zoomMode(), PrintDoc::ZoomPageWidth);
    EXPECT_TRUE(preview->VP().pageText(1).contains(QStringLiteral("WH_NAME")));
    EXPECT_TRUE(m_prompt.asked().isEmpty());
    EXPECT_EQ(ReportRoute::value(), ReportRoute::Screen);
    EXPECT_EQ(BusyDepth(), 0);
    preview->grab().save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("catalogreports_preview.png")));
}

TEST_F(CatalogReportsTest, AFailingHostCommandShowsTheHostsMessage)
{
    for (int relations = 0; relations < 2; ++relations) {
        m_prompt.answer(UserPrompt::Ok);
        if (relations)
            m_reports.ReportDatabaseRelations(QStringLiteral("CATDEMO"), QStringLiteral("NOSUCHFILE"), true);
        else
            m_reports.ReportBasicFileAttributes(QStringLiteral("CATDEMO"), QStringLiteral("NOSUCHFILE"), true);
        ASSERT_EQ(m_prompt.questions().size(), relations + 1);
        const QString text = m_prompt.questions().last().text;
        EXPECT_TRUE(text.contains(QStringLiteral("NOSUCHFILE"))) << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("Not authorized"))) << qPrintable(text);
        EXPECT_EQ(m_prompt.questions().last().title, QStringLiteral("Ombrix Enterprise"));
        EXPECT_EQ(BusyDepth(), 0);
        EXPECT_EQ(onlyPreview(), nullptr);
    }
}

TEST_F(CatalogReportsTest, NamesThatAreNoHostNamesNeverReachTheCommand)
{
    for (const QString &file : { QStringLiteral("SHIPMENT) OUTFILE(QGPL/X"), QStringLiteral("A'B"),
             QStringLiteral("TOOLONGNAME1"), QString() }) {
        EXPECT_TRUE(CatalogReportSql::databaseRelationsCommand(QStringLiteral("CATDEMO"), file).isEmpty());
        EXPECT_TRUE(CatalogReportSql::fileAttributesCommand(QStringLiteral("CATDEMO"), file).isEmpty());
        EXPECT_THROW(
            CatalogReportData::databaseRelations(session->MainConnection(), QStringLiteral("CATDEMO"), file), OmbError);
    }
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
    m_prompt.cancelOpen();
    m_reports.ReportTableColumns(QStringLiteral("CATDEMO"), QStringLiteral("WAREHOUSE"), false);
    ASSERT_EQ(m_prompt.fileDialogs().size(), 1);
    EXPECT_EQ(m_prompt.fileDialogs().first().filter, QString());
    EXPECT_EQ(ReportRoute::value(), ReportRoute::None);
    EXPECT_EQ(ReportDestination::lastFileName(), QString());
    EXPECT_EQ(onlyPreview(), nullptr);
    EXPECT_EQ(BusyDepth(), 0);
}

TEST_F(CatalogReportsTest, TheLayoutFileIsFoundFromAnyCurrentDirectory)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    m_reports.ReportTableIndexes(QStringLiteral("CATDEMO"), QStringLiteral("SHIPMENT"), true);
    QDir::setCurrent(before);
    ASSERT_NE(onlyPreview(), nullptr);
    EXPECT_TRUE(onlyPreview()->VP().pageText(1).contains(QStringLiteral("SHIPBYCARR")));
    EXPECT_TRUE(m_prompt.asked().isEmpty());
}

} // namespace
