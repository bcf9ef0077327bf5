/*
 * Lists the Query/400 definitions (*QRYDFN objects) of a chosen library and copies the SQL of the
 * selected one to the clipboard. listQueries has the host write the library's object descriptions
 * into the temporary file QTEMP/z with DSPOBJD, reads them back through listSql, and fills one
 * grid row per object, using the Columns table for headings and alignment. retrieveSql passes the
 * current row's library and file name to QMParse and puts its result on the clipboard. The grid is
 * rebuilt from scratch on each listing.
 */
#include "frmQuery400List.h"

#include "CatalogModel.h"
#include "HostCatalogQuery.h"
#include "HostInputBox.h"
#include "HostNames.h"
#include "LibDef.h"
#include "QMParse.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/UserPrompt.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One grid column: key is the SQL alias it shows, heading is its caption (a newline splits it over
// two lines), and right asks for right alignment.
struct Column
{
    const char *key;
    const char *heading;
    bool right;
};

// Order matters: listQueries reads result fields by position, so this table must follow the SELECT
// order in listSql, and retrieveSql takes columns 0 and 1 as library and file name.
const Column Columns[] = {
    { "LIBRARY", "Library", false },
    { "FILE_NAME", "File Name", false },
    { "TEXT_DESCRIPTION", "Description", false },
    { "OWNER", "Owner", false },
    { "CREATOR", "Creator", false },
    { "DAYS_USED_COUNT", "Days Used\nCount", true },
    { "CREATION_DATE", "Creation\nDate", false },
    { "CREATION_TIME", "Creation\nTime", false },
    { "CHANGED_DATE", "Changed\nDate", false },
    { "CHANGED_TIME", "Changed\nTime", false },
    { "LAST_USED_DATE", "Last Used\nDate", false },
};

} // namespace

frmQuery400List::frmQuery400List(QWidget *parent)
    : QWidget(parent)
    , m_comboLibList(new QComboBox(this))
    , m_cmdAddLib(new QPushButton(tr("&Add"), this))
    , m_cmdRetrieveQuerySQL(new QPushButton(tr("&Retrieve SQL"), this))
    , m_queryList(new QTableWidget(this))
{
    setObjectName(QStringLiteral("frmQuery400List"));
    setWindowTitle(tr("Query400 Query and Report Retriever"));
    m_comboLibList->setObjectName(QStringLiteral("comboLibList"));
    m_comboLibList->setMinimumWidth(200);
    m_cmdAddLib->setObjectName(QStringLiteral("cmdAddLib"));
    m_cmdRetrieveQuerySQL->setObjectName(QStringLiteral("cmdRetrieveQuerySQL"));
    m_queryList->setObjectName(QStringLiteral("QueryList"));
    m_queryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_queryList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_queryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_queryList->setSortingEnabled(true);
    m_queryList->horizontalHeader()->setSectionsMovable(true);
    m_queryList->verticalHeader()->hide();
    setupGrid();

    auto *top = new QHBoxLayout;
    top->addWidget(m_comboLibList);
    top->addWidget(m_cmdAddLib);
    top->addWidget(m_cmdRetrieveQuerySQL);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_queryList);
    resize(820, 360);

    // activated fires only on a user's pick, not on setCurrentIndex, so addLibrary has to call
    // listQueries itself.
    connect(m_comboLibList, &QComboBox::activated, this, &frmQuery400List::listQueries);
    connect(m_cmdAddLib, &QPushButton::clicked, this, &frmQuery400List::addLibrary);
    connect(m_cmdRetrieveQuerySQL, &QPushButton::clicked, this, &frmQuery400List::retrieveSql);
}

void frmQuery400List::setupGrid()
{
    // clear also drops the header labels, so they are set again below each time the grid is reset.
    m_queryList->clear();
    m_queryList->setRowCount(0);
    m_queryList->setColumnCount(int(std::size(Columns)));
    QStringList headings;
    for (const Column &c : Columns)
        headings << QString::fromLatin1(c.heading);
    m_queryList->setHorizontalHeaderLabels(headings);
    QFont bold = m_queryList->horizontalHeader()->font();
    bold.setBold(true);
    m_queryList->horizontalHeader()->setFont(bold);
    m_queryList->horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_queryList->resizeColumnsToContents();
}

void frmQuery400List::load()
{
    m_comboLibList->clear();
    try {
        for (const LibDefPtr &lib : GetLibraries())
            m_comboLibList->addItem(lib->Name());
    } catch (const OmbError &) {
        // Without a library list the user adds libraries by name.
    }
    // Index -1 leaves the combo blank, so nothing is listed until the user picks or adds a
    // library.
    m_comboLibList->setCurrentIndex(-1);
    setupGrid();
}

void frmQuery400List::addLibrary()
{
    const std::optional<QString> answer = HostInputBox::ask(this, tr("Add Library"),
        tr("Enter library name to add to list.  This does not add the library to your list of AS/400 libraries, "
           "only to the Database Explorer"));
    if (!answer)
        return;
    const QString name = answer->trimmed().toUpper();
    // An empty name, or one already listed (compared exactly after upper-casing), is ignored and
    // the current choice stays.
    if (name.isEmpty() || m_comboLibList->findText(name, Qt::MatchExactly) >= 0)
        return;
    m_comboLibList->addItem(name);
    m_comboLibList->setCurrentIndex(m_comboLibList->count() - 1);
    listQueries();
}

QString frmQuery400List::listSql(const QString &separator)
{
    // Each date joins characters 1-2 and 3-4 of its field with slashes, then a century prefix ('0'
    // gives 19, anything else 20) and characters 5-6; so 031524 with flag 1 becomes 03/15/2024,
    // and a time 143005 becomes 14:30.05. The FROM clause names file z in qtemp, joined by the
    // separator HostCatalogQuery::separator returns for the one passed in.
    return QStringLiteral(
               "SELECT TRIM(odlbnM) AS LIBRARY,    TRIM(ODOBNM) AS FILE_NAME,    TRIM(ODOBTX) AS TEXT_DESCRIPTION,"
               "    TRIM(ODOBOW) AS OWNER,    TRIM(ODCRTU) AS CREATOR,    ODUCNT AS DAYS_USED_COUNT,"
               "    SUBSTR(ODCDAT,1,2)||'/'||SUBSTR(ODCDAT,3,2)||'/'||(CASE ODCCEN WHEN '0' THEN '19' ELSE '20' "
               "END)||substr(ODCDAT,5,2) AS CREATION_DATE,"
               "    SUBSTR(ODCTIM,1,2)||':'||SUBSTR(ODCTIM,3,2)||'.'||substr(ODCTIM,5,2) AS CREATION_TIME,"
               "    SUBSTR(ODLDAT,1,2)||'/'||SUBSTR(ODLDAT,3,2)||'/'||(CASE ODLCEN WHEN '0' THEN '19' ELSE '20' "
               "END)||substr(ODLDAT,5,2) AS CHANGED_DATE,"
               "    SUBSTR(ODLTIM,1,2)||':'||SUBSTR(ODLTIM,3,2)||'.'||substr(ODLTIM,5,2) AS CHANGED_TIME,"
               "    SUBSTR(ODUDAT,1,2)||'/'||SUBSTR(ODUDAT,3,2)||'/'||(CASE ODUCEN WHEN '0' THEN '19' ELSE '20' "
               "END)||substr(ODUDAT,5,2) AS LAST_USED_DATE    FROM qtemp")
        + HostCatalogQuery::separator(separator) + QStringLiteral("z");
}

void frmQuery400List::listQueries()
{
    setupGrid();
    const QString library = m_comboLibList->currentText().trimmed();
    if (library.isEmpty())
        return;
    // The name is checked before it is put into the CL command text, so a value that fails
    // isSystemName never reaches the host.
    if (!HostNames::isSystemName(library)) {
        UserPrompt::current().ask({ .text = tr("%1 is no library name the host takes.").arg(library),
            .title = tr("Error retrieving Queries"),
            .icon = UserPrompt::Icon::Warning });
        return;
    }
    const AdoConnectionPtr conn = Session::instance().MainConnection();
    try {
        if (!conn)
            throw OmbError(0, QStringLiteral("frmQuery400List"), tr("Error in processing query list."));
        // The outfile lives in QTEMP, which belongs to the host job of this connection, so the
        // SELECT below has to use the same connection to find z.
        HostCatalogQuery::command(conn,
            QStringLiteral("DSPOBJD OBJ(%1/*ALL) OBJTYPE(*QRYDFN) OUTPUT(*OUTFILE) OUTFILE(QTEMP/z)").arg(library));
        const AdoRecordsetPtr rs = HostCatalogQuery::open(conn, listSql(HostCatalogQuery::separator()), {}, 1000);
        // Sorting is off while rows go in; with it on, the table would re-sort after each setItem
        // and the remaining cells of the row could land in a different row.
        m_queryList->setSortingEnabled(false);
        for (; !rs->Eof(); rs->MoveNext()) {
            const int row = m_queryList->rowCount();
            m_queryList->insertRow(row);
            for (int c = 0; c < int(std::size(Columns)); ++c) {
                auto *item = new QTableWidgetItem(HostCatalogQuery::text(rs->Fields().Item(c).Value()).trimmed());
                item->setTextAlignment(Qt::AlignVCenter | (Columns[c].right ? Qt::AlignRight : Qt::AlignLeft));
                m_queryList->setItem(row, c, item);
            }
        }
        rs->Close();
        m_queryList->setSortingEnabled(true);
        m_queryList->resizeColumnsToContents();
        // Selecting the first row gives retrieveSql a current row right after a listing that found
        // anything.
        if (m_queryList->rowCount() > 0)
            m_queryList->selectRow(0);
    } catch (const OmbError &e) {
        // On failure the partly filled grid is emptied, and an error with no description falls
        // back to a generic text.
        setupGrid();
        UserPrompt::current().ask(
            { .text = e.description().isEmpty() ? tr("Error in processing query list.") : e.description(),
                .title = tr("Error retrieving Queries"),
                .icon = UserPrompt::Icon::Warning });
    }
}

bool frmQuery400List::retrieveSql()
{
    // currentRow is the view's row, and item(row, 0) and item(row, 1) address logical columns, so
    // sorting or moving header sections does not change which library and file are read.
    const int row = m_queryList->currentRow();
    if (row < 0) {
        UserPrompt::current().ask(
            { .text = tr("Must be pointing at a query to retrieve SQL"), .title = tr("Message") });
        return false;
    }
    QMParse parser;
    const std::optional<QString> sql = parser.RetrieveQuerySQL(
        Session::instance().MainConnection(), m_queryList->item(row, 0)->text(), m_queryList->item(row, 1)->text());
    if (!sql) {
        // The clipboard keeps what it held.
        UserPrompt::current().ask(
            { .text = parser.lastError(), .title = tr("Query was not retrieved"), .icon = UserPrompt::Icon::Warning });
        return false;
    }
    UserPrompt::current().ask({ .text = tr("Query has been retrieved and is in the windows clipboard.  You may now "
                                           "paste the query into any relevent application or Ombrix window."),
        .title = QApplication::applicationName() });
    QApplication::clipboard()->setText(*sql);
    return true;
}
