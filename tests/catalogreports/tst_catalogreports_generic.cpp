// The catalog reports in generic mode over a SQLite catalog: the column and
// index reports come from the catalog model; the reports that read the host's
// own files say they need an AS/400 connection.
#include "CatalogModelRows.h"
#include "CatalogReports.h"
#include "IndexReportRows.h"
#include "ModalHelpers.h"
#include "PrintPreview.h"
#include "ScriptedUserPrompt.h"
#include "ShellUtilities.h"
#include "SqliteCatalogTest.h"
#include "WidgetUserPrompt.h"
#include "sqlSimpleTable.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The library name passed to every catalog call and report in this file; the fixture's SQLite
// schema has just one database for it to refer to.
const QString Lib = QStringLiteral("<Default>");
// This index name is 27 characters long, so any cutting of index names in rows or report text
// shows up in the checks that search for it whole.
const QString LongIndex = QStringLiteral("orders_by_customer_and_date");

// Returns an empty string when the file cannot be opened, so a report that wrote nothing fails the
// later contains checks instead of throwing.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Collects one field's value from every row, trimmed, starting at the first row. A null becomes
// "<null>" so tests can tell null apart from an empty string or 0. The cursor is left at Eof.
QStringList column(AdoRecordset &rs, const QString &field)
{
    QStringList values;
    // Eof and Bof both set means the recordset has no rows, so MoveFirst is never called on an
    // empty set.
    if (rs.Eof() && rs.Bof())
        return values;
    rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant v = rs.Fields().Item(field).Value();
        values.append(v.isNull() ? QStringLiteral("<null>") : v.toString().trimmed());
    }
    return values;
}

// The report router answered with a route, clicked as a user does.
void answerRouter(int route, std::function<void()> then = {})
{
    // The callback gets the router widget. The combo index picks the route: the extension test
    // shows 1 writes the typed name as it is, while 2, 3 and 4 add .pdf, .html and .vsp. The
    // optional then callback runs after OK has been clicked.
    whenModalOpens([route, then](QWidget *router) {
        router->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentIndex(route);
        QTest::mouseClick(router->findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
        if (then)
            then();
    });
}

// A fixture over a SQLite catalog with two tables and one two-column index, whose second key is
// descending.
class CatalogReportsGenericTest : public SqliteCatalogTest
{
protected:
    QStringList schema() const override
    {
        return {
            "create table customer (cust_no integer primary key, name varchar(40) not null)",
            "create table orders (order_no integer primary key, cust_no integer, order_date date, note "
            "varchar(200))",
            "create index " + LongIndex + " on orders (cust_no, order_date desc)",
        };
    }
    // Generic mode is set before the base SetUp runs, so whatever that setup does with the session
    // already happens outside AS/400 mode.
    void SetUp() override
    {
        m_ctx.session->setAS400SpecificMode(false);
        SqliteCatalogTest::SetUp();
        // toText writes its files into m_dir, so a temporary directory that cannot be created ends
        // the test here.
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // Previews are held in QPointer, so one already gone by the time the loop reaches it
        // yields null, and deleting null does nothing.
        QList<QPointer<PrintPreview>> previews;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<PrintPreview *>(w))
                previews.append(p);
        for (const QPointer<PrintPreview> &p : previews)
            delete p.data();
        // Deferred deletes are flushed so that widgets scheduled with deleteLater are gone before
        // the base TearDown runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SqliteCatalogTest::TearDown();
    }
    // A report to a text file, the router and file dialog answered as a user would.
    QString toText(const std::function<void()> &report, const QString &name)
    {
        // The file sits in the fixture's temporary directory. Route 1 is the text route, and
        // chooseOpen scripts the answer the file dialog will get. Afterwards the busy depth must
        // be back to 0, which shows the report released its busy state.
        const QString path = m_dir.filePath(name);
        answerRouter(1);
        m_prompt.chooseOpen(path);
        report();
        EXPECT_EQ(BusyDepth(), 0);
        return readFile(path);
    }

    // Gives scripted answers to questions and file dialogs and records what was asked; tests read
    // that record through questions().
    ScriptedUserPrompt m_prompt;
    CatalogReports m_reports;
    QTemporaryDir m_dir;
};

} // namespace

// For the orders table, COLUMN_COUNT repeats on every row, giving four rows of "4". Over the whole
// library there are 2 customer and 4 orders columns, 6 rows in all, in table order.
TEST_F(CatalogReportsGenericTest, ColumnRowsComeFromTheCatalogWithNullsWhereTheSourceIsSilent)
{
    const AdoRecordsetPtr one = CatalogModelRows::columns(Lib, QStringLiteral("orders"));
    EXPECT_EQ(column(*one, "COLUMN_NAME"), (QStringList { "order_no", "cust_no", "order_date", "note" }));
    EXPECT_EQ(column(*one, "ORDINAL_POSITION"), (QStringList { "1", "2", "3", "4" }));
    EXPECT_EQ(column(*one, "COLUMN_COUNT"), QStringList(4, "4"));
    EXPECT_EQ(column(*one, "ROW_LENGTH"), QStringList(4, "<null>")) << "SQLite gives no row length: never 0";
    EXPECT_EQ(column(*one, "TABLE_NAME"), QStringList(4, "orders"));

    const AdoRecordsetPtr all = CatalogModelRows::columns(Lib);
    EXPECT_EQ(
        column(*all, "TABLE_NAME"), (QStringList { "customer", "customer", "orders", "orders", "orders", "orders" }));
    // Row 1 of the whole-library list is customer.name, the second customer column; row 5 is
    // orders.note, the last orders column.
    EXPECT_EQ(column(*all, "IS_NULLABLE").value(1), "N") << "name is not null";
    EXPECT_EQ(column(*all, "IS_NULLABLE").value(5), "Y") << "note may be null";

    // An unknown table name throws instead of returning an empty recordset.
    EXPECT_THROW(CatalogModelRows::columns(Lib, QStringLiteral("nosuch")), OmbError);
}

TEST_F(CatalogReportsGenericTest, IndexRowsKeepWholeNamesAndTheirDirection)
{
    const AdoRecordsetPtr rs = CatalogModelRows::tableIndexes(Lib, QStringLiteral("orders"));
    const QStringList names = column(*rs, "FNAME");
    ASSERT_TRUE(names.contains(LongIndex)) << names.join(',').toStdString();
    const QStringList fields = column(*rs, "KFIELD");
    const QStringList order = column(*rs, "DCOLLATION");
    // at is the first row of the long index; the two rows from there on must be its key fields in
    // key order, with ORDPOS 1 and 2.
    const qsizetype at = names.indexOf(LongIndex);
    EXPECT_EQ(fields.mid(at, 2), (QStringList { "cust_no", "order_date" }));
    EXPECT_EQ(column(*rs, "ORDPOS").mid(at, 2), (QStringList { "1", "2" }));
    // The second key, order_date, must carry a date type in DTYPE. The match ignores case, since
    // the exact spelling comes from the catalog.
    EXPECT_TRUE(column(*rs, "DTYPE").value(at + 1).contains("date", Qt::CaseInsensitive))
        << column(*rs, "DTYPE").join(',').toStdString();

    // The model rows of the index reports hold the name whole as well.
    const AdoRecordsetPtr usable = IndexReportRows::usableIndexes(Lib, QStringLiteral("orders"));
    EXPECT_TRUE(column(*usable, "IXTBL").contains(LongIndex)) << column(*usable, "IXTBL").join(',').toStdString();
}

TEST_F(CatalogReportsGenericTest, TheColumnAndIndexReportsRunOnASourceWithoutHostFiles)
{
    // Each report is run to a text file through toText and then searched for names it must hold.
    const QString indexes
        = toText([this] { m_reports.ReportTableIndexes(Lib, QStringLiteral("orders"), false); }, "indexes.txt");
    EXPECT_TRUE(indexes.contains(LongIndex)) << qPrintable(indexes);
    EXPECT_TRUE(indexes.contains(QStringLiteral("order_date"))) << qPrintable(indexes);
    const QString columns
        = toText([this] { m_reports.ReportTableColumns(Lib, QStringLiteral("orders"), false); }, "columns.txt");
    EXPECT_TRUE(columns.contains(QStringLiteral("order_date"))) << qPrintable(columns);
    const QString library = toText([this] { m_reports.ReportSchemaColumns(Lib); }, "library.txt");
    EXPECT_TRUE(library.contains(QStringLiteral("Table: customer"))) << qPrintable(library);
    EXPECT_TRUE(library.contains(QStringLiteral("Table: orders")));
    const QString usable
        = toText([this] { m_reports.ReportSqlUsableIndexes(Lib, QStringLiteral("orders"), false); }, "usable.txt");
    EXPECT_TRUE(usable.contains(LongIndex)) << "the whole index name, in the text route too\n" << qPrintable(usable);
    // No question may have been asked, which shows none of these four reports fell back to the
    // AS/400-connection message.
    EXPECT_TRUE(m_prompt.questions().isEmpty()) << m_prompt.questions().value(0).text.toStdString();
}

TEST_F(CatalogReportsGenericTest, AFileNameTypedWithoutAnExtensionGetsTheRoutesOwn)
{
    // Each case gives the route, the name typed in the file dialog and the file that must appear.
    // Route 2 turns "columns" into "columns.pdf". An extension that is already typed, as in
    // "kept.PDF", is kept as typed. Route 1 writes "plain" with no extension.
    const struct
    {
        int route;
        const char *typed;
        const char *written;
    } cases[] = { { 2, "columns", "columns.pdf" }, { 3, "columns", "columns.html" }, { 4, "columns", "columns.vsp" },
        { 2, "kept.PDF", "kept.PDF" }, { 1, "plain", "plain" } };
    for (const auto &c : cases) {
        // Each case gets a fresh directory, so a count of exactly one file shows that nothing else
        // was written beside the expected name.
        QTemporaryDir dir;
        answerRouter(c.route);
        m_prompt.chooseOpen(dir.filePath(QString::fromUtf8(c.typed)));
        m_reports.ReportTableColumns(Lib, QStringLiteral("orders"), false);
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromUtf8(c.written)))) << c.written;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << c.written;
    }
    EXPECT_TRUE(m_prompt.questions().isEmpty());
}

TEST_F(CatalogReportsGenericTest, ReportsOfTheHostsOwnFilesSayTheyNeedAnAS400Connection)
{
    // Each of these reports reads the host's own files, so in generic mode each should ask once
    // and produce nothing.
    const std::function<void()> reports[] = {
        [this] { m_reports.ReportBasicFileAttributes(Lib, QStringLiteral("orders"), true); },
        [this] { m_reports.ReportDatabaseRelations(Lib, QStringLiteral("orders"), true); },
        [this] { m_reports.ReportIndexStatistics(Lib, QStringLiteral("orders"), true); },
        [this] { m_reports.ReportUniqueValues(Lib, QStringLiteral("orders"), true); },
    };
    for (const auto &report : reports) {
        // Each report's question is answered Ok ahead of time. The questions pile up across the
        // loop, so after the loop there must be exactly 4.
        m_prompt.answer(UserPrompt::Ok);
        report();
        ASSERT_FALSE(m_prompt.questions().isEmpty());
        EXPECT_TRUE(m_prompt.questions().last().text.contains(QStringLiteral("needs an AS/400 connection")))
            << m_prompt.questions().last().text.toStdString();
        EXPECT_EQ(BusyDepth(), 0);
    }
    EXPECT_EQ(m_prompt.questions().size(), 4);
}

TEST_F(CatalogReportsGenericTest, CombinedIndexesSayWhatIsMissingInTheirOwnWords)
{
    // Builds a table reference from a schema and a table name only, the two fields these tests
    // fill in.
    auto ref = [](const QString &schema, const QString &table) {
        auto t = std::make_shared<sqlSimpleTable>();
        t->Schema = schema;
        t->TableName = table;
        return t;
    };
    m_prompt.answer(UserPrompt::Ok);
    // Of the two tables, only nosuch is missing. Exactly one question, naming nosuch, shows that
    // orders itself raised nothing.
    m_reports.ReportCombinedIndexes({ ref(Lib, QStringLiteral("orders")), ref(Lib, QStringLiteral("nosuch")) }, true);
    ASSERT_EQ(m_prompt.questions().size(), 1);
    EXPECT_EQ(m_prompt.questions().last().text, "nosuch could not be found in the collections of table data.");
    EXPECT_EQ(BusyDepth(), 0);
}

TEST_F(CatalogReportsGenericTest, TheFileDialogTakesANewFileName)
{
    // The program's own dialogs, driven as a user drives them.
    WidgetUserPrompt widgets;
    // The program's widget-based prompt replaces the scripted one until it is restored, so the
    // real QFileDialog opens.
    UserPrompt *before = UserPrompt::install(&widgets);
    const QString path = m_dir.filePath(QStringLiteral("new report.txt"));
    ASSERT_FALSE(QFile::exists(path));
    // The mode starts as ExistingFile, so the later check for AnyFile proves it was read from the
    // dialog and allows a file name that does not exist yet.
    QFileDialog::FileMode mode = QFileDialog::ExistingFile;
    bool sawDialog = false;
    // The file dialog opens once the router has gone.
    QTimer poll;
    // Checks every 10 ms for a modal QFileDialog and does nothing until one is active. On the
    // first hit it stops polling so the dialog is filled in only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        sawDialog = true;
        mode = dialog->fileMode();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Set whole: typed keys would open the completer's popup, which takes the next click.
        edit->setText(path);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // When no Save button is found, nothing is clicked and the 10-second fallback below closes
        // the dialog.
        QPushButton *accept = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (accept)
            QTest::mouseClick(accept, Qt::LeftButton);
    });
    poll.start(10);
    // Nothing left waiting should the dialog never come.
    QTimer::singleShot(10000, [&] {
        // Rejects whatever modal dialog is still open after 10 seconds, so the report call returns
        // and the test ends instead of hanging.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    answerRouter(1);
    m_reports.ReportTableColumns(Lib, QStringLiteral("orders"), false);
    // The previous prompt is restored before the assertions, so it is back in place even when an
    // ASSERT ends the test early.
    UserPrompt::install(before);
    ASSERT_TRUE(sawDialog);
    EXPECT_EQ(mode, QFileDialog::AnyFile);
    // The file did not exist before the dialog, so finding order_date in it shows the dialog
    // accepted a new name and the report wrote there.
    EXPECT_TRUE(readFile(path).contains(QStringLiteral("order_date")));
}
