#include "ToolbarIcons.h"

#include <QAction>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QToolBar>

#include <atomic>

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

std::atomic<int> g_filesRead { 0 };

// A picture file read when it is first drawn or measured: a window puts its
// buttons' icons up without reading (and parsing) a file, and a picture that is
// never shown is never read. Copies of the icon share this engine, so the file
// is read once for all of them.
class FileIconEngine : public QIconEngine
{
public:
    explicit FileIconEngine(const QString &file)
        : m_file(file)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return loaded().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().availableSizes(mode, state);
    }
    // The files are the program's own, compiled in: none is missing.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("ombrix-picture-file"); }
    QIconEngine *clone() const override
    {
        auto *copy = new FileIconEngine(m_file);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    const QIcon &loaded()
    {
        if (m_icon.isNull()) {
            m_icon = QIcon(m_file);
            ++g_filesRead;
        }
        return m_icon;
    }

    QString m_file;
    QIcon m_icon;
};

// One icon per picture file for the process.
QIcon pictureFile(const QString &name)
{
    static QHash<QString, QIcon> cache;
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return it.value();
    ensureResource();
    const QIcon icon(new FileIconEngine(QStringLiteral(":/icons/%1.svg").arg(name)));
    cache.insert(name, icon);
    return icon;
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
    const auto file = pictures().constFind(key.toLower());
    return file == pictures().constEnd() ? QIcon() : pictureFile(file.value());
}

QIcon ToolbarIcons::editorImage(int index)
{
    return pictureFile(index == 0 ? QStringLiteral("code-function") : QStringLiteral("code-block"));
}

QIcon ToolbarIcons::applicationIcon()
{
    return pictureFile(QStringLiteral("ombrix"));
}

int ToolbarIcons::filesRead()
{
    return g_filesRead.load();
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
