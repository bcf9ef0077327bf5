#include "ToolbarIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// A small picture for keys the style has no icon for: the key's initials on a
// coloured tile, so buttons stay distinguishable.
QIcon lettered(const QString &text, const QColor &tile)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(tile);
    p.setPen(tile.darker(140));
    p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
    QFont f = p.font();
    f.setPixelSize(text.size() > 2 ? 7 : 9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return QIcon(pm);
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

QIcon ToolbarIcons::icon(const QString &key)
{
    static QHash<QString, QIcon> cache;
    const QString k = key.toLower();
    if (const auto it = cache.constFind(k); it != cache.constEnd())
        return it.value();
    QString canonical;
    for (const QString &known : keys())
        if (known.toLower() == k)
            canonical = known;
    if (canonical.isEmpty())
        return QIcon();

    QStyle *style = QApplication::style();
    const QHash<QString, QStyle::StandardPixmap> standard = {
        { "new", QStyle::SP_FileIcon },
        { "open", QStyle::SP_DialogOpenButton },
        { "save", QStyle::SP_DialogSaveButton },
        { "drop", QStyle::SP_TrashIcon },
        { "dbrefresh", QStyle::SP_BrowserReload },
        { "reload", QStyle::SP_BrowserReload },
        { "refresh", QStyle::SP_BrowserReload },
        { "undo", QStyle::SP_ArrowBack },
        { "redo", QStyle::SP_ArrowForward },
        { "sortasc", QStyle::SP_ArrowUp },
        { "sortdesc", QStyle::SP_ArrowDown },
        { "execute", QStyle::SP_MediaPlay },
        { "fetchrest", QStyle::SP_MediaSeekForward },
        { "properties", QStyle::SP_FileDialogInfoView },
        { "printproperties", QStyle::SP_FileDialogDetailedView },
        { "as400debug", QStyle::SP_MessageBoxWarning },
        { "lightoff", QStyle::SP_DialogNoButton },
        { "lighton", QStyle::SP_DialogYesButton },
        { "catalogue", QStyle::SP_DirIcon },
        { "catalog1", QStyle::SP_DirOpenIcon },
        { "addlib", QStyle::SP_FileDialogNewFolder },
        { "lt", QStyle::SP_ArrowLeft },
        { "preview", QStyle::SP_FileDialogContentsView },
    };
    const QHash<QString, QString> themed = {
        { "print", "document-print" },
        { "cut", "edit-cut" },
        { "copy", "edit-copy" },
        { "paste", "edit-paste" },
        { "find", "edit-find" },
        { "export", "document-export" },
    };
    QIcon result;
    if (const auto s = standard.constFind(k); s != standard.constEnd())
        result = style->standardIcon(s.value());
    if (result.isNull())
        if (const auto t = themed.constFind(k); t != themed.constEnd())
            result = QIcon::fromTheme(t.value());
    if (result.isNull()) {
        QString initials;
        for (const QChar c : canonical)
            if (c.isUpper() || c.isDigit())
                initials += c;
        if (initials.size() < 2)
            initials = canonical.left(2);
        const int hue = int(qHash(k) % 360);
        result = lettered(initials.left(3), QColor::fromHsv(hue, 150, 170));
    }
    cache.insert(k, result);
    return result;
}

QIcon ToolbarIcons::editorImage(int index)
{
    return index == 0 ? lettered(QStringLiteral("f"), QColor(40, 110, 190))
                      : lettered(QStringLiteral("{}"), QColor(60, 150, 80));
}
