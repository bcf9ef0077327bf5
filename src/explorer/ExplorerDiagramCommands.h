#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class ColumnsExplorer;
class ICatalogReports;
class QMenu;
class frmQuickSelect;

// The explorer's diagram, related-table and report items: ER diagrams through
// IERDiagram, the catalog reports through ICatalogReports. Items whose window or
// report module is not in the program stay disabled.
class ExplorerDiagramCommands : public QObject
{
    Q_OBJECT
public:
    explicit ExplorerDiagramCommands(ColumnsExplorer *explorer);

    void addDiagramItems(QMenu *menu);
    void addReportsMenu(QMenu *menu);
    void refreshAvailability();

    void BlankDiagram();
    void DiagramRelated();
    // Mode 1 "Find Non Declared Related Tables", mode 2 "Extended DB Replations".
    void FindRelatedTables(int mode);
    // The picker's Done: only the picker held last is heard.
    void Done(frmQuickSelect *picker, const QStringList &columns, bool ok);
    // The picker of the last related-table search, while it is open.
    frmQuickSelect *CSelFrm() const;

    // The skip count of an answer: a number rounded to the nearest whole one
    // (halves to the even), 0 to 32767; nothing for any other answer.
    static std::optional<qint16> skipCount(const QString &answer);

private:
    enum class Guard { A, B, C, None };
    bool guard(Guard g) const;
    void report(Guard g, void (*call)(ICatalogReports &, const QString &, const QString &, const QString &));
    ICatalogReports *reports() const;

    ColumnsExplorer *m_explorer;
    QPointer<frmQuickSelect> m_CSelFrm;
};
