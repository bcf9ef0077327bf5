/*
 * Builds the preview window: a toolbar with page, search, zoom, print and PDF commands above a
 * PrintPageView that draws the PrintDoc the caller fills through VP(). Each command acts on the
 * document. The page label follows the document's documentChanged and pageShown signals, and the
 * page commands also refresh it directly. Search state lives in the window: the page, the height
 * below the last hit, a restart flag and the marked page, so that repeated Find steps move down
 * the document. showPreview must come after the caller has titled the window, because it keeps
 * that title as the document name for printing and PDF.
 */
#include "PrintPreview.h"

#include "CommonDialog.h"
#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include "PrintDoc.h"
#include "PrintPageView.h"
#include "ToolbarIcons.h"
#include "frmMain.h"
#include <ombRuntime/UserPrompt.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The frame lends its dialog; without a frame (a preview of its own) one is kept here.
CommonDialog &commonDialog()
{
    if (Ombrix40MainMod::MainFrame)
        return Ombrix40MainMod::MainFrame->dlgCommonDialog();
    // Used only when no main frame exists; this one static instance is shared by every frameless
    // preview and lives until the program exits.
    static CommonDialog own;
    return own;
}

} // namespace

PrintPreview::PrintPreview(QWidget *parent)
    : QWidget(parent)
{
    // The document is created before the view because the page view takes it in its constructor.
    m_doc = new PrintDoc(this);
    m_toolbar = new QToolBar(this);
    m_view = new PrintPageView(m_doc, this);
    auto *picture = new QWidget(m_toolbar);
    m_label = new QLabel(QStringLiteral("0 / 0"), picture);
    m_find = new QLineEdit(m_toolbar);
    m_zoom = new QToolButton(m_toolbar);
    auto *zoomMenu = new QMenu(m_zoom);

    setWindowTitle(QStringLiteral("Print Preview"));
    // The document and the view share the object name VP.
    m_doc->setObjectName(QStringLiteral("VP"));
    m_view->setObjectName(QStringLiteral("VP"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    picture->setObjectName(QStringLiteral("Picture1"));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_find->setObjectName(QStringLiteral("txtFind"));
    m_zoom->setObjectName(QStringLiteral("ZOOM"));

    // Each command is an action owned by the window, named by its key and given its tooltip; the
    // toolbar only shows it.
    auto command = [this](const char *key, const QIcon &icon, const QString &text, const QString &tip) {
        QAction *a = new QAction(icon, text, this);
        a->setObjectName(QLatin1String(key));
        a->setToolTip(tip);
        return a;
    };
    QAction *first
        = command("DOCBEG", ToolbarIcons::icon(QStringLiteral("First")), tr("First"), QStringLiteral("First Page"));
    QAction *previous
        = command("DOCPREV", ToolbarIcons::icon(QStringLiteral("Back")), tr("Back"), QStringLiteral("Back one page"));
    QAction *next = command(
        "DOCNEXT", ToolbarIcons::icon(QStringLiteral("Next")), tr("Next"), QStringLiteral("Advance one page"));
    QAction *last
        = command("DOCLAST", ToolbarIcons::icon(QStringLiteral("Last")), tr("Last"), QStringLiteral("Last Page"));
    QAction *find = command("FIND", ToolbarIcons::icon(QStringLiteral("Find")), tr("Find"),
        QStringLiteral("Find a string in this document"));
    QAction *zoom
        = command("ZOOM", ToolbarIcons::icon(QStringLiteral("Zoom")), tr("Zoom"), QStringLiteral("Zoom Settings"));
    QAction *print = command(
        "PRINT", ToolbarIcons::icon(QStringLiteral("Print")), tr("Print"), QStringLiteral("Print this document"));
    QAction *pdf = command("PDF", ToolbarIcons::icon(QStringLiteral("PDF")), tr("PDF"), QStringLiteral("Print to PDF"));

    // A menu entry either picks a layout mode or, with mode -1, a percentage zoom.
    struct ZoomItem
    {
        const char *key;
        const char *text;
        int mode; // -1: a percentage
        double percent;
    };
    const ZoomItem items[] = {
        { "WP", "Whole Page", PrintDoc::ZoomWholePage, 0 },
        { "PW", "Page Width", PrintDoc::ZoomPageWidth, 0 },
        { "TP", "Two Pages", PrintDoc::ZoomTwoPages, 0 },
        { "TN", "Thumbnails", PrintDoc::ZoomThumbnails, 0 },
        { "Z200", "200 %", -1, 200 },
        { "Z150", "150 %", -1, 150 },
        { "Z100", "100 %", -1, 100 },
        { "Z75", "75%", -1, 75 },
    };
    for (const ZoomItem &item : items) {
        QAction *a = zoomMenu->addAction(QString::fromLatin1(item.text));
        a->setObjectName(QLatin1String(item.key));
        const int mode = item.mode;
        const double percent = item.percent;
        // The lambda copies mode and percent because items is a local array that is gone once the
        // constructor returns.
        connect(a, &QAction::triggered, this, [this, mode, percent] {
            if (mode < 0)
                m_doc->setZoom(percent);
            else
                m_doc->setZoomMode(PrintDoc::ZoomMode(mode));
        });
    }
    m_zoom->setDefaultAction(zoom);
    m_zoom->setMenu(zoomMenu);
    // With MenuButtonPopup, a click on the button runs the zoom action (back to 100 %) and the
    // arrow opens the list.
    m_zoom->setPopupMode(QToolButton::MenuButtonPopup);
    m_find->setMaximumWidth(200);

    auto *pictureLayout = new QHBoxLayout(picture);
    pictureLayout->setContentsMargins(6, 0, 6, 0);
    pictureLayout->addWidget(m_label);
    m_label->setAlignment(Qt::AlignCenter);
    // Sized for four-digit page numbers, so the toolbar does not shift as the text grows, for
    // example from 9 / 9 to 1234 / 1234.
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));
    m_toolbar->addAction(first);
    m_toolbar->addAction(previous);
    m_toolbar->addWidget(picture);
    m_toolbar->addAction(next);
    m_toolbar->addAction(last);
    m_toolbar->addSeparator();
    m_toolbar->addAction(find);
    m_toolbar->addWidget(m_find);
    m_toolbar->addSeparator();
    m_toolbar->addWidget(m_zoom);
    m_toolbar->addAction(print);
    m_toolbar->addAction(pdf);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_view, 1);

    connect(first, &QAction::triggered, this, &PrintPreview::FirstPage);
    connect(previous, &QAction::triggered, this, &PrintPreview::PreviousPage);
    connect(next, &QAction::triggered, this, &PrintPreview::NextPage);
    connect(last, &QAction::triggered, this, &PrintPreview::LastPage);
    connect(find, &QAction::triggered, this, &PrintPreview::FindNext);
    connect(m_find, &QLineEdit::returnPressed, this, &PrintPreview::FindNext);
    // Any edit of the search text makes the next FindNext start again at page 0, height 0.
    connect(m_find, &QLineEdit::textChanged, this, [this] { m_restart = true; });
    connect(zoom, &QAction::triggered, this, &PrintPreview::zoomButton);
    connect(print, &QAction::triggered, this, &PrintPreview::PrintDocument);
    connect(pdf, &QAction::triggered, this, &PrintPreview::SaveAsPdf);
    connect(m_doc, &PrintDoc::documentChanged, this, &PrintPreview::refreshLabel);
    connect(m_doc, &PrintDoc::pageShown, this, &PrintPreview::refreshLabel);

    // The window starts at 100 % in percentage mode, and showPreview looks for exactly this state
    // before it switches to page width.
    m_doc->setZoom(100);
    resize(800, 600);

    auto *file = new QMenu(tr("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction *close = SharedMenus::addItem(file, "mnuFileClose", tr("&Close"));
    // Inside the frame the subwindow is closed rather than the widget alone; otherwise the preview
    // closes itself.
    connect(close, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            this->close();
    });
    // These are the menus that menus() hands to the frame.
    m_menus = { file, SharedMenus::buildWindowMenu(this, SharedMenus::WindowKind::ResultWindow),
        SharedMenus::buildHelpMenu(this, SharedMenus::WindowKind::ResultWindow) };
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::showPreview()
{
    // Closing deletes the preview, so callers must not keep a pointer to it after this call.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString caption = QStringLiteral("Print Preview");
    // The caller's title becomes the document name; a second call leaves the name alone, because
    // by then the title is already the caption.
    if (windowTitle() != caption) {
        m_documentName = windowTitle();
        setWindowTitle(caption);
    }
    if (Ombrix40MainMod::MainFrame) {
        // The fresh view (100 %) shows a corner of the page: open on the whole width.
        if (m_doc->zoomMode() == PrintDoc::ZoomPercentage && m_doc->zoom() == 100)
            m_doc->setZoomMode(PrintDoc::ZoomPageWidth);
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        const QSize area = Ombrix40MainMod::MainFrame->mdiArea()->viewport()->size();
        // Example: a 1000 x 800 workspace gives a 900 x 720 subwindow placed at (50, 40).
        if (!area.isEmpty()) {
            sub->resize(area.width() * 9 / 10, area.height() * 9 / 10);
            sub->move((area.width() - sub->width()) / 2, (area.height() - sub->height()) / 2);
        }
        sub->show();
    }
    // Without a frame the preview is a top-level window at the size set in the constructor or by
    // the caller.
    show();
}

void PrintPreview::refreshLabel()
{
    // Example: page 3 of 12 reads 3 / 12.
    m_label->setText(QStringLiteral("%1 / %2").arg(m_doc->previewPage()).arg(m_doc->pageCount()));
}

void PrintPreview::FirstPage()
{
    m_doc->setPreviewPage(1);
    refreshLabel();
}

void PrintPreview::PreviousPage()
{
    // No bound is checked here: the computed number goes to the document, and the label then shows
    // what the document reports.
    m_doc->setPreviewPage(m_doc->previewPage() - 1);
    refreshLabel();
}

void PrintPreview::NextPage()
{
    m_doc->setPreviewPage(m_doc->previewPage() + 1);
    refreshLabel();
}

void PrintPreview::LastPage()
{
    m_doc->setPreviewPage(m_doc->pageCount());
    refreshLabel();
}

void PrintPreview::zoomButton()
{
    // The zoom button's own click returns to percentage mode at 100 %.
    m_doc->setZoomMode(PrintDoc::ZoomPercentage);
    m_doc->setZoom(100);
}

void PrintPreview::FindNext()
{
    // After the search text has changed, the search starts again from the top.
    if (m_restart) {
        m_findPage = 0;
        m_findY = 0;
        m_restart = false;
    }
    const QString text = m_find->text();
    if (text.isEmpty())
        return;
    // The search continues on m_findPage, below height m_findY on that page.
    const PrintFindResult hit = m_doc->find(text, m_findPage, m_findY);
    m_findPage = hit.page;
    if (!hit.found()) {
        UserPrompt::current().ask(
            { .text = QStringLiteral("Cannot find the string '") + text + QStringLiteral("' in the document."),
                .title = QStringLiteral("Not Found") });
        // On a miss, the next search starts at the top of whatever page the document returned.
        m_findY = 0;
        return;
    }
    // The next search starts below this hit, so the same hit is not found twice.
    m_findY = hit.rect.bottom();

    // One mark at a time: the previous hit's page loses its mark.
    if (m_markedPage != hit.page)
        m_doc->clearOverlay(m_markedPage);
    m_doc->startOverlay(hit.page);
    // The fill style is saved and restored, so the mark is drawn as an outline only and the
    // caller's later drawing keeps its fill.
    const Qt::BrushStyle fill = m_doc->fillStyle();
    m_doc->setFillStyle(Qt::NoBrush);
    m_doc->drawRect(hit.rect);
    m_doc->setFillStyle(fill);
    m_doc->endOverlay();
    m_markedPage = hit.page;

    m_doc->setPreviewPage(hit.page);
    refreshLabel();
    // The hit rectangle is brought into view only after its page has been selected.
    m_view->scrollToRect(hit.page, hit.rect);
}

void PrintPreview::PrintDocument()
{
    // An empty document is refused before the printer dialog opens.
    if (m_doc->pageCount() == 0) {
        ErrDisplay::ErrDisp(
            QStringLiteral("Print this document"), m_doc->tr("The document has no pages."), QString(), QString());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName());
    // The whole document is offered as the default range in the dialog.
    printer.setFromTo(1, m_doc->pageCount());
    if (!UserPrompt::current().printer(printer))
        return;
    int from = 1;
    int to = 0;
    // Example: a chosen range of 0 to 5 prints pages 1 to 5, and Current Page prints the page
    // shown (at least page 1). For all pages, from 1 and to 0 are passed to renderTo unchanged.
    if (printer.printRange() == QPrinter::PageRange) {
        from = qMax(1, printer.fromPage());
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = qMax(1, m_doc->previewPage());
    }
    if (!m_doc->renderTo(printer, from, to))
        ErrDisplay::ErrDisp(QStringLiteral("Print this document"), m_doc->errorString(), QString(), QString());
}

void PrintPreview::SaveAsPdf()
{
    // This is the frame's shared dialog, or this file's own dialog when there is no frame.
    CommonDialog &dialog = commonDialog();
    // The name is cleared first, so an empty name afterwards means the user cancelled.
    dialog.FileName.clear();
    dialog.Filter = QStringLiteral("PDF Files (*.PDF)|*.PDF");
    // The shared dialog keeps the title of its last use, often "Open".
    dialog.DialogTitle = QStringLiteral("Print to PDF");
    // A save dialog: the file to write usually does not exist yet.
    dialog.ShowSave();
    if (dialog.FileName.isEmpty())
        return;
    QString path = dialog.FileName;
    // Example: report becomes report.pdf, while a name that already has a suffix is used
    // unchanged.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
        // The dialog asked about the name typed, not about this one.
        if (QFileInfo::exists(path)
            && UserPrompt::current().ask({ QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                               .arg(QDir::toNativeSeparators(path)),
                   QStringLiteral("Print to PDF"), UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question })
                != UserPrompt::Yes)
            return;
    }
    if (!m_doc->saveAsPdf(path, documentName()))
        ErrDisplay::ErrDisp(QStringLiteral("Print to PDF"), m_doc->errorString(), QString(), QString());
}
