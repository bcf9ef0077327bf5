#include "ToolbarIcons.h"

#include <QAction>
#include <QHash>
#include <QToolBar>

// Q_INIT_RESOURCE must be used outside a namespace; the call also keeps the
// static library's resource object in every program that asks for a picture.
static void initIconResource()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

void ensureResource()
{
    static const bool done = [] {
        initIconResource();
        return true;
    }();
    Q_UNUSED(done);
}

// Key (lower case) -> picture file in the resource.
const QHash<QString, QString> &pictures()
{
    static const QHash<QString, QString> map = {
        { "new", "document-new" },
        { "al", "link" },
        { "lf", "view-filter" },
        { "pf", "table" },
        { "tb", "insert-table" },
        { "vw", "view-preview" },
        { "dbrefresh", "view-refresh" },
        { "preview", "document-print-preview" },
        { "redo", "edit-redo" },
        { "undo", "edit-undo" },
        { "recordmacro", "media-record" },
        { "drop", "edit-delete" },
        { "find", "edit-find" },
        { "catalogue", "server-database" },
        { "sortasc", "view-sort-ascending" },
        { "sortdesc", "view-sort-descending" },
        { "open", "document-open" },
        { "save", "document-save" },
        { "print", "document-print" },
        { "cut", "edit-cut" },
        { "copy", "edit-copy" },
        { "paste", "edit-paste" },
        { "catalog1", "document-open-folder" },
        { "as400debug", "debug-run" },
        { "lightoff", "flashlight-off" },
        { "lighton", "flashlight-on" },
        { "joblog1", "view-history" },
        { "joblogviewer", "view-list-text" },
        { "formulahelper", "insert-math-expression" },
        { "export", "document-export" },
        { "report", "office-report" },
        { "compile", "run-build" },
        { "vbscript", "text-x-script" },
        { "fetchrest", "arrow-down-double" },
        { "printproperties", "document-print-direct" },
        { "label", "draw-text" },
        { "properties", "document-properties" },
        { "relationships", "distribute-graph" },
        { "viewreport", "configure" },
        { "setfilter", "view-filter" },
        { "querywizard", "tools-wizard" },
        { "tableviewer", "table" },
        { "execute", "media-playback-start" },
        { "addlib", "list-add" },
        { "sortrec", "format-list-ordered" },
        { "reload", "document-revert" },
        { "refresh", "view-refresh" },
        { "lt", "go-previous" },
        { "first", "go-first" },
        { "back", "go-previous" },
        { "next", "go-next" },
        { "last", "go-last" },
        { "zoom", "zoom-original" },
        { "pagewidth", "zoom-fit-width" },
        { "pdf", "application-pdf" },
        { "home", "go-home" },
        { "up", "go-up" },
        { "down", "go-down" },
        { "help", "help-contents" },
        { "about", "help-about" },
        { "details", "view-list-details" },
    };
    return map;
}

} // namespace

const QStringList &ToolbarIcons::keys()
{
    static const QStringList list = { "New", "AL", "LF", "PF", "TB", "VW", "DBRefresh", "Preview", "Redo", "Undo",
        "RecordMacro", "Drop", "Find", "Catalogue", "SortAsc", "SortDesc", "Open", "Save", "Print", "Cut", "Copy",
        "Paste", "CATALOG1", "AS400Debug", "LIGHTOFF", "LIGHTON", "JOBLOG1", "JobLogViewer", "FormulaHelper", "Export",
        "Report", "Compile", "VBScript", "FetchRest", "PrintProperties", "Label", "Properties", "Relationships",
        "ViewReport", "SETFILTER", "QueryWizard", "TableViewer", "Execute", "ADDLIB", "SortRec", "RELOAD", "REFRESH",
        "lt" };
    return list;
}

const QStringList &ToolbarIcons::extraKeys()
{
    static const QStringList list = { "First", "Back", "Next", "Last", "Zoom", "PageWidth", "PDF", "Home", "Up", "Down",
        "Help", "About", "Details" };
    return list;
}

QIcon ToolbarIcons::icon(const QString &key)
{
    static QHash<QString, QIcon> cache;
    const QString k = key.toLower();
    if (const auto it = cache.constFind(k); it != cache.constEnd())
        return it.value();
    const auto file = pictures().constFind(k);
    if (file == pictures().constEnd())
        return QIcon();
    ensureResource();
    const QIcon result(QStringLiteral(":/icons/%1.svg").arg(file.value()));
    cache.insert(k, result);
    return result;
}

QIcon ToolbarIcons::editorImage(int index)
{
    ensureResource();
    return QIcon(index == 0 ? QStringLiteral(":/icons/code-function.svg") : QStringLiteral(":/icons/code-block.svg"));
}

QIcon ToolbarIcons::applicationIcon()
{
    ensureResource();
    return QIcon(QStringLiteral(":/icons/ombrix.svg"));
}

QAction *ToolbarIcons::addKey(QToolBar *bar, const Key &key)
{
    if (key.separatorBefore)
        bar->addSeparator();
    const QString name = QString::fromLatin1(key.key);
    QAction *a = bar->addAction(icon(name), name);
    a->setObjectName(name);
    a->setToolTip(QString::fromLatin1(key.hover));
    return a;
}
