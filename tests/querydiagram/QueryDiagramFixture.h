/*
 * Shared test doubles and window setup for the query diagram tests. RecordingReports and
 * RecordingColumns stand in for the catalog reports service and the columns window, and each call
 * appends one line to the static list RecordingReports::calls; setting RecordingReports::fail
 * makes every report call throw after it is recorded. QueryDiagramWindows, held as a fixture
 * member, resets that list and flag, the error window and the user prompt when it is built. When
 * it is destroyed it deletes every open diagram window, unregisters the doubles and restores the
 * previous prompt. Tests call registerCatalogWindows before anything that opens a report, then
 * draw with diagram() and read the results through the static helpers.
 */
#pragma once
#include "ErrDisplay.h"
#include "FlowChart.h"
#include "FlowNode.h"
#include "ICatalogReports.h"
#include "ITableColumns.h"
#include "ScriptedUserPrompt.h"
#include "StatementDiagram.h"
#include "frmQueryDiagram.h"
#include "sqlSimpleTable.h"

#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

// The catalog reports and the columns window as the diagram calls them,
// recorded; a call can be made to fail.
class RecordingReports : public ICatalogReports
{
public:
    // Static, so every instance the service factory makes writes to one list. Each entry is the
    // name, library and table separated by spaces.
    static inline QStringList calls;
    static inline bool fail = false;
    void record(const char *name, const QString &lib, const QString &table)
    {
        calls << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(name), lib, table);
        // The call is recorded before the throw, so a failing call still shows up in calls.
        if (fail)
            throw std::runtime_error("the report engine is not available");
    }
    void ReportBasicFileAttributes(const QString &l, const QString &t, bool) override
    {
        record("BasicFileAttributes", l, t);
    }
    void ReportTableColumns(const QString &l, const QString &t, bool) override { record("TableColumns", l, t); }
    void ReportTableIndexes(const QString &l, const QString &t, bool) override { record("TableIndexes", l, t); }
    void ReportSqlUsableIndexes(const QString &l, const QString &t, bool) override { record("SqlUsableIndexes", l, t); }
    void ReportIndexStatistics(const QString &l, const QString &t, bool) override { record("IndexStatistics", l, t); }
    void ReportDatabaseRelations(const QString &l, const QString &t, bool) override
    {
        record("DatabaseRelations", l, t);
    }
    void ReportUniqueValues(const QString &l, const QString &t, bool) override { record("UniqueValues", l, t); }
    // The table names are joined with commas into the library slot. The table slot stays empty, so
    // the entry ends with a space.
    void ReportCombinedIndexes(const QList<std::shared_ptr<sqlSimpleTable>> &tables, bool) override
    {
        QStringList names;
        for (const auto &t : tables)
            names << t->TableName;
        record("CombinedIndexes", names.join(QLatin1Char(',')), QString());
    }
    void ReportSchemaColumns(const QString &l) override { record("SchemaColumns", l, QString()); }
    void ShowRelationCandidates(
        const std::shared_ptr<TableDef> &, const std::shared_ptr<L2Coll<std::shared_ptr<LinkCandidate>>> &) override
    {
        record("RelationCandidates", QString(), QString());
    }
};

class RecordingColumns : public ITableColumns
{
public:
    void InvokeColumnsDisplay(const QString &library, const QString &table) override
    {
        RecordingReports::calls << QStringLiteral("Columns %1 %2").arg(library, table);
        // Deletes itself after recording, so the caller must not use the object once this returns.
        delete this;
    }
};

// The window side of a query diagram test: windows registered with an owner of the
// test's own, a scripted prompt, the error window emptied, and the diagram windows
// closed at the end.
class QueryDiagramWindows
{
public:
    QueryDiagramWindows()
    {
        frmQueryDiagram::registerWindow(&m_owner);
        // The previously installed prompt is kept so the destructor can put it back.
        m_previousPrompt = UserPrompt::install(&prompt);
        ErrDisplay::unload();
        RecordingReports::calls.clear();
        RecordingReports::fail = false;
    }
    ~QueryDiagramWindows()
    {
        // A diagram takes its pop-up menus, which are top-level widgets too, with it.
        for (frmQueryDiagram *w : diagrams())
            delete w;
        Windows::unregisterService<ICatalogReports>();
        Windows::unregisterFactory<ITableColumns>();
        ErrDisplay::unload();
        UserPrompt::install(m_previousPrompt);
    }
    void registerCatalogWindows()
    {
        // The service lambda builds a RecordingReports. The factory returns a raw pointer, which
        // RecordingColumns releases itself when it is invoked.
        Windows::registerService<ICatalogReports>([] { return std::make_unique<RecordingReports>(); }, &m_owner);
        Windows::registerFactory<ITableColumns>([]() -> ITableColumns * { return new RecordingColumns; }, &m_owner);
    }

    static QList<frmQueryDiagram *> diagrams()
    {
        QList<frmQueryDiagram *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<frmQueryDiagram *>(w))
                out << d;
        return out;
    }
    // Draws the statement in a new window as "Diagram Current" does; the window or null.
    frmQueryDiagram *diagram(const QString &sql)
    {
        // The new window is the first top-level diagram that was not present before the draw. If
        // the draw fails, the failure's operation and description are reported as a test failure
        // and null is returned.
        const QList<frmQueryDiagram *> before = diagrams();
        if (const auto failure = StatementDiagram::draw(sql)) {
            ADD_FAILURE() << failure->operation.toStdString() << ": " << failure->description.toStdString();
            return nullptr;
        }
        for (frmQueryDiagram *d : diagrams())
            if (!before.contains(d))
                return d;
        return nullptr;
    }
    static QString errorOperation()
    {
        // Empty when no error window exists; otherwise the text of the error window's child named
        // Operation.
        return ErrDisplay::exists()
            ? ErrDisplay::instance()->findChild<QLineEdit *>(QStringLiteral("Operation"))->text()
            : QString();
    }
    static QString errorDescription()
    {
        return ErrDisplay::exists()
            ? ErrDisplay::instance()->findChild<QPlainTextEdit *>(QStringLiteral("Description"))->toPlainText()
            : QString();
    }
    // The nodes by number (their user value).
    static FlowNode *nodeNumbered(frmQueryDiagram *w, int number)
    {
        // A linear search that returns null when no node carries the number.
        for (FlowNode *n : w->flowChart()->nodes())
            if (n->userData() == number)
                return n;
        return nullptr;
    }
    // Right-clicks the node as a user would, at the window's zoom and scroll.
    static void rightClick(frmQueryDiagram *w, FlowNode *node)
    {
        // The centre of the node's scene rectangle is mapped through the view, so the click lands
        // on the node whatever the zoom or scroll.
        const QPoint p = w->flowChart()->mapFromScene(node->sceneRectTwips().center());
        QTest::mouseClick(w->flowChart()->viewport(), Qt::RightButton, {}, p);
    }
    static void saveShot(QWidget *w, const QString &name)
    {
        // Screenshots go to an artifacts folder under the current working directory, created if
        // absent. A failed save is recorded as a test failure and does not abort the test.
        const QString dir = QDir::currentPath() + QStringLiteral("/artifacts");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + name));
    }

    ScriptedUserPrompt prompt;

private:
    QObject m_owner;
    UserPrompt *m_previousPrompt = nullptr;
};
