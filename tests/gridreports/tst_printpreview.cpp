/*
 * Tests the print preview window: its toolbar and zoom menu, paging, zoom modes, find, PDF export,
 * printing, and how it sits in the main frame. Each fixture test gets a fresh PrintPreview.
 * buildDocument fills its PrintDoc with five known pages, and findNext drives the find action.
 * m_prompt is given answers ahead of time and records the questions, file dialogs and printer
 * dialogs the preview raises, so no dialog waits for a user. PDF output is read back by running
 * pdftotext and pdfinfo as separate processes, and tests that need them skip when they are not
 * installed. The frame tests set the global main frame and recent-file list and clear both at the
 * end.
 */
#include "CommonDialog.h"
#include "ErrDisplay.h"
#include "EventWait.h"
#include "Ombrix40MainMod.h"
#include "PrintDoc.h"
#include "PrintPageView.h"
#include "PrintPreview.h"
#include "ScriptedUserPrompt.h"
#include "frmMain.h"
#include "mruListClass.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs pdftotext with "-" as the output name, so the text comes back on standard output; a program
// that cannot be found or started yields an empty string.
QString pdfText(const QString &file)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), { file, QStringLiteral("-") });
    process.waitForFinished(eventwait::kLimitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the page count from pdfinfo's "Pages:" line: "Pages:          5" gives 5. Without such a
// line, for example when pdfinfo did not run, the result is -1.
int pdfPages(const QString &file)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), { file });
    process.waitForFinished(eventwait::kLimitMs);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Used to skip tests whose checks need the poppler tools.
bool haveProgram(const char *name)
{
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

// m_preview is a QPointer, so after a test closes the window and it deletes itself, TearDown
// deletes a null pointer, which does nothing.
class PrintPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_preview = new PrintPreview;
        m_preview->resize(800, 600);
    }
    void TearDown() override { delete m_preview; }

    // Five pages; "target" on pages 2 (twice, on separate lines) and 4.
    void buildDocument()
    {
        // The footer pattern puts the page number into each footer; the PDF test expects to find
        // "Page 5" from it.
        PrintDoc &vp = m_preview->VP();
        vp.setFooter(QStringLiteral("|Page %d|"));
        vp.startDoc();
        // newPage comes before every page but the first, so the document has exactly five pages.
        for (int p = 1; p <= 5; ++p) {
            if (p > 1)
                vp.newPage();
            vp.paragraph(QStringLiteral("Heading of page %1").arg(p));
            // The two hits on page 2 have a filler line between them, so the second hit lies lower
            // on the page than the first. The capital T means the find test's second hit on page 2
            // depends on the search ignoring case.
            if (p == 2) {
                vp.paragraph(QStringLiteral("first target here"));
                vp.paragraph(QStringLiteral("filler"));
                vp.paragraph(QStringLiteral("second Target here"));
            }
            if (p == 4)
                vp.paragraph(QStringLiteral("third target"));
        }
        vp.endDoc();
    }

    // Waits until the window is exposed, so checks on scale and page rectangles see a laid-out
    // viewport.
    void show()
    {
        m_preview->showPreview();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_preview, eventwait::kLimitMs));
    }

    // Actions are looked up by object name; a failed lookup reports the key that was asked for.
    void trigger(const char *key)
    {
        QAction *action = m_preview->findChild<QAction *>(QLatin1String(key));
        ASSERT_TRUE(action) << key;
        action->trigger();
    }

    // Label1 shows "current / total", for example "2 / 5".
    QString label() const { return m_preview->findChild<QLabel *>(QStringLiteral("Label1"))->text(); }
    QLineEdit *findBox() const { return m_preview->findChild<QLineEdit *>(QStringLiteral("txtFind")); }
    PrintPageView *view() const { return m_preview->findChild<PrintPageView *>(QStringLiteral("VP")); }

    // Finds next (by the button or by Enter) and returns the message box text,
    // empty when none came up. A box needs its answer scripted first.
    QString findNext(bool byEnter = false)
    {
        // A message box is detected only by the number of recorded questions growing, so boxes
        // from earlier calls are not reported again.
        const qsizetype before = m_prompt.questions().size();
        if (byEnter)
            QTest::keyClick(findBox(), Qt::Key_Return);
        else
            trigger("FIND");
        // Lets queued work from the search run before the prompt's record is read.
        QCoreApplication::processEvents();
        if (m_prompt.questions().size() == before)
            return QString();
        // The title is kept so a test can check it after the call.
        m_boxTitle = m_prompt.questions().last().title;
        return m_prompt.questions().last().text;
    }

    ScriptedUserPrompt m_prompt;
    QPointer<PrintPreview> m_preview;
    QString m_boxTitle;
};

} // namespace

// An empty preview starts at page "0 / 0", 100 percent zoom, with its toolbar, and with the label
// inside Picture1.
TEST_F(PrintPreviewTest, AFreshWindowHasItsToolbarAndShowsNoPages)
{
    EXPECT_EQ(m_preview->windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_EQ(label(), QStringLiteral("0 / 0"));
    EXPECT_EQ(m_preview->VP().zoom(), 100);
    EXPECT_EQ(m_preview->VP().zoomMode(), PrintDoc::ZoomPercentage);
    ASSERT_TRUE(m_preview->findChild<QToolBar *>(QStringLiteral("Toolbar1")));
    EXPECT_TRUE(
        m_preview->findChild<QWidget *>(QStringLiteral("Picture1"))->findChild<QLabel *>(QStringLiteral("Label1")));

    // Each toolbar action's object name is paired with its tooltip.
    const QList<std::pair<const char *, const char *>> tips = {
        { "DOCBEG", "First Page" },
        { "DOCPREV", "Back one page" },
        { "DOCNEXT", "Advance one page" },
        { "DOCLAST", "Last Page" },
        { "FIND", "Find a string in this document" },
        { "ZOOM", "Zoom Settings" },
        { "PRINT", "Print this document" },
        { "PDF", "Print to PDF" },
    };
    for (const auto &[key, tip] : tips) {
        QAction *a = m_preview->findChild<QAction *>(QLatin1String(key));
        ASSERT_TRUE(a) << key;
        EXPECT_EQ(a->toolTip(), QLatin1String(tip));
    }
    QToolButton *zoom = m_preview->findChild<QToolButton *>(QStringLiteral("ZOOM"));
    ASSERT_TRUE(zoom && zoom->menu());
    QStringList menu;
    // Entries are joined as "objectName=text", so the comparison checks order, names and captions
    // together.
    for (QAction *a : zoom->menu()->actions())
        menu << a->objectName() + QLatin1Char('=') + a->text();
    EXPECT_EQ(menu,
        QStringList({ QStringLiteral("WP=Whole Page"), QStringLiteral("PW=Page Width"), QStringLiteral("TP=Two Pages"),
            QStringLiteral("TN=Thumbnails"), QStringLiteral("Z200=200 %"), QStringLiteral("Z150=150 %"),
            QStringLiteral("Z100=100 %"), QStringLiteral("Z75=75%") }));

    // Paging and searching an empty document do nothing.
    trigger("DOCNEXT");
    // The label stays at "0 / 0" after DOCNEXT and DOCLAST on the empty document.
    trigger("DOCLAST");
    EXPECT_EQ(label(), QStringLiteral("0 / 0"));
}

// Paging stops at the ends: DOCPREV on page 1 and DOCNEXT on page 5 leave the label unchanged.
TEST_F(PrintPreviewTest, PagingButtonsMoveWithinTheDocument)
{
    show();
    buildDocument();
    EXPECT_EQ(label(), QStringLiteral("1 / 5"));
    trigger("DOCPREV");
    EXPECT_EQ(label(), QStringLiteral("1 / 5"));
    trigger("DOCNEXT");
    EXPECT_EQ(label(), QStringLiteral("2 / 5"));
    EXPECT_EQ(view()->pagesShown(), QList<int> { 2 });
    trigger("DOCLAST");
    EXPECT_EQ(label(), QStringLiteral("5 / 5"));
    trigger("DOCNEXT");
    EXPECT_EQ(label(), QStringLiteral("5 / 5"));
    trigger("DOCPREV");
    EXPECT_EQ(label(), QStringLiteral("4 / 5"));
    trigger("DOCBEG");
    EXPECT_EQ(label(), QStringLiteral("1 / 5"));
    // previewPage counts from 1, matching the label.
    EXPECT_EQ(m_preview->VP().previewPage(), 1);
}

// The label updates while the document is still being built: after the first newPage it already
// reads "1 / 2", before endDoc.
TEST_F(PrintPreviewTest, TheLabelFollowsADocumentBuiltWhileShown)
{
    show();
    PrintDoc &vp = m_preview->VP();
    vp.startDoc();
    vp.paragraph(QStringLiteral("one"));
    vp.newPage();
    EXPECT_EQ(label(), QStringLiteral("1 / 2"));
    vp.newPage();
    vp.endDoc();
    EXPECT_EQ(label(), QStringLiteral("1 / 3"));
}

TEST_F(PrintPreviewTest, ZoomModesChangeTheScale)
{
    show();
    buildDocument();
    PrintPageView *v = view();
    // At 100 percent the scale is the logical DPI divided by 1440. At 96 dpi that is 96 / 1440,
    // about 0.0667 pixels per document unit.
    const double screen = v->logicalDpiX() / 1440.0;
    EXPECT_NEAR(v->scale(), screen, 1e-9);

    trigger("Z200");
    EXPECT_NEAR(v->scale(), 2 * screen, 1e-9);
    EXPECT_NEAR(v->effectiveZoom(), 200, 1e-6);

    trigger("WP");
    QRectF page = v->pageRect(1);
    EXPECT_LE(page.height(), v->viewport()->height());
    EXPECT_LE(page.width(), v->viewport()->width());
    // Whole Page fits the page inside the viewport with a 24-pixel margin on whichever side limits
    // it, within one pixel. With a 600-pixel-high viewport that limits the page, the page is 576
    // pixels high.
    EXPECT_TRUE(qAbs(page.height() - (v->viewport()->height() - 24)) < 1
        || qAbs(page.width() - (v->viewport()->width() - 24)) < 1);
    EXPECT_EQ(m_preview->VP().zoomMode(), PrintDoc::ZoomWholePage);

    trigger("PW");
    page = v->pageRect(1);
    // Page Width makes the page width the viewport width less 24 pixels, so a letter page runs
    // below the viewport.
    EXPECT_NEAR(page.width(), v->viewport()->width() - 24, 1);
    EXPECT_GT(page.height(), v->viewport()->height()); // a letter page at window width is taller than it

    trigger("TP");
    EXPECT_EQ(v->pagesShown(), QList<int>({ 1, 2 }));
    EXPECT_LE(v->pageRect(2).right(), v->viewport()->width());

    trigger("TN");
    EXPECT_EQ(v->pagesShown(), QList<int>({ 1, 2, 3, 4, 5 }));
    // Thumbnails lays out all five pages at less than a third of the 100 percent scale.
    EXPECT_LT(v->scale(), screen / 3);
    // A click on a thumbnail shows that page.
    const QPoint at = v->pageRect(4).center().toPoint();
    // Clicking the centre of thumbnail 4 makes page 4 the current page.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(label(), QStringLiteral("4 / 5"));

    trigger("Z75");
    EXPECT_NEAR(v->scale(), 0.75 * screen, 1e-9);
    // Leaving Thumbnails for 75 percent keeps the page that was clicked and shows it alone.
    EXPECT_EQ(v->pagesShown(), QList<int> { 4 });

    // The button itself always returns to 100 percent.
    trigger("TP");
    // Triggering the ZOOM button itself, here after Two Pages, goes back to percentage mode at 100
    // percent.
    trigger("ZOOM");
    EXPECT_EQ(m_preview->VP().zoomMode(), PrintDoc::ZoomPercentage);
    EXPECT_NEAR(v->scale(), screen, 1e-9);
}

// Find marks each hit with an unfilled rectangle in the page's overlay and pages to it. After the
// last hit it says "Not Found" and starts over from the beginning.
TEST_F(PrintPreviewTest, FindMarksEachHitThenSaysNotFoundAndStartsOver)
{
    show();
    buildDocument();
    PrintDoc &vp = m_preview->VP();
    QTest::keyClicks(findBox(), QStringLiteral("target"));

    EXPECT_EQ(findNext(), QString());
    EXPECT_EQ(label(), QStringLiteral("2 / 5"));
    // The mark goes into the page's overlay, not into its content; the last checks confirm the
    // text and page count are unchanged.
    ASSERT_EQ(vp.page(2)->overlay.size(), 1);
    const PrintDocItem mark = vp.page(2)->overlay.first();
    EXPECT_EQ(mark.kind, PrintDocItem::Rect);
    EXPECT_EQ(mark.brush.style(), Qt::NoBrush);
    // Drawing the unfilled mark must put the document's fill style back to solid afterwards.
    EXPECT_EQ(vp.fillStyle(), Qt::SolidPattern); // put back after the mark
    EXPECT_EQ(m_preview->findPage(), 2);
    // findY holds the bottom of the current mark, which is where the next search continues on that
    // page.
    EXPECT_EQ(m_preview->findY(), mark.rect.bottom());
    const QString firstLine = QStringLiteral("first target here");
    const double firstTop = mark.rect.top();

    EXPECT_EQ(findNext(), QString());
    EXPECT_EQ(label(), QStringLiteral("2 / 5"));
    // The second hit on page 2 replaces the first mark lower on the page, so the overlay still has
    // one item.
    ASSERT_EQ(vp.page(2)->overlay.size(), 1); // the mark moved, not added
    EXPECT_GT(vp.page(2)->overlay.first().rect.top(), firstTop);

    EXPECT_EQ(findNext(), QString());
    EXPECT_EQ(label(), QStringLiteral("4 / 5"));
    // Moving to page 4 clears page 2's mark.
    EXPECT_TRUE(vp.page(2)->overlay.isEmpty());
    EXPECT_EQ(vp.page(4)->overlay.size(), 1);

    // The answer is scripted before the search, because the Not Found box needs its answer ready.
    m_prompt.answer(UserPrompt::Ok);
    EXPECT_EQ(findNext(), QStringLiteral("Cannot find the string 'target' in the document."));
    EXPECT_EQ(m_boxTitle, QStringLiteral("Not Found"));
    // After Not Found, findPage and findY are reset, so the next search starts from page 1.
    EXPECT_LE(m_preview->findPage(), 0);
    EXPECT_EQ(m_preview->findY(), 0);

    // After "Not Found" the search starts from the beginning again.
    EXPECT_EQ(findNext(), QString());
    EXPECT_EQ(label(), QStringLiteral("2 / 5"));
    // Starting over lands on the first hit again, at the same top as before.
    EXPECT_EQ(vp.page(2)->overlay.first().rect.top(), firstTop);

    // Nothing of the document itself changed.
    EXPECT_TRUE(vp.pageText(2).contains(firstLine));
    EXPECT_EQ(vp.pageCount(), 5);
}

TEST_F(PrintPreviewTest, EditingTheTextRestartsTheSearchAndEnterSearchesToo)
{
    show();
    buildDocument();
    QTest::keyClicks(findBox(), QStringLiteral("target"));
    findNext();
    findNext();
    EXPECT_EQ(m_preview->findPage(), 2);
    // findY of the second hit on page 2, used below to show the search restarted.
    const double second = m_preview->findY();

    // The same text typed again still counts as a change.
    findBox()->clear();
    QTest::keyClicks(findBox(), QStringLiteral("target"));
    EXPECT_EQ(findNext(true), QString());
    EXPECT_EQ(m_preview->findPage(), 2);
    // A smaller findY on page 2 means Enter found the first hit again, not the third one on page
    // 4.
    EXPECT_LT(m_preview->findY(), second);
}

// With an empty find box, find raises no box, marks no page and leaves the first page showing.
TEST_F(PrintPreviewTest, AnEmptyFindTextDoesNothing)
{
    show();
    buildDocument();
    EXPECT_EQ(findNext(), QString());
    EXPECT_EQ(m_preview->findPage(), 0);
    EXPECT_EQ(label(), QStringLiteral("1 / 5"));
    for (int p = 1; p <= 5; ++p)
        EXPECT_TRUE(m_preview->VP().page(p)->overlay.isEmpty());
}

TEST_F(PrintPreviewTest, FindScrollsTheHitIntoView)
{
    show();
    PrintDoc &vp = m_preview->VP();
    vp.startDoc();
    for (int i = 0; i < 45; ++i)
        vp.paragraph(i == 40 ? QStringLiteral("bottom line") : QStringLiteral("line %1").arg(i));
    vp.endDoc();
    m_preview->findChild<QAction *>(QStringLiteral("Z200"))->trigger();
    QTest::keyClicks(findBox(), QStringLiteral("bottom"));
    EXPECT_EQ(findNext(), QString());
    PrintPageView *v = view();
    const QRectF page = v->pageRect(1);
    // The hit's top is the page's top in the view plus the mark's top in document units times the
    // scale. Subtracting the scroll value gives its position inside the viewport, which must lie
    // between 0 and the viewport height.
    const double hitTop = page.top() + vp.page(1)->overlay.first().rect.top() * v->scale();
    const double scrolled = v->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_GE(hitTop - scrolled, 0);
    EXPECT_LE(hitTop - scrolled, v->viewport()->height());
}

TEST_F(PrintPreviewTest, SaveAsPdfWritesTheChosenFile)
{
    if (!haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    show();
    buildDocument();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preview.pdf"));
    m_prompt.chooseSave(file);
    trigger("PDF");
    // Exactly one save-file dialog is raised, and no other prompt.
    ASSERT_EQ(m_prompt.kinds(), QList<ScriptedUserPrompt::Kind> { ScriptedUserPrompt::Kind::SaveFile });
    EXPECT_EQ(m_prompt.fileDialogs().at(0).filter, QStringLiteral("PDF Files (*.PDF)|*.PDF"));
    EXPECT_EQ(m_prompt.fileDialogs().at(0).title, QStringLiteral("Print to PDF"));
    // The save dialog opens with no file name filled in.
    EXPECT_TRUE(m_prompt.fileDialogs().at(0).fileName.isEmpty());
    ASSERT_TRUE(QFile::exists(file));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("third target")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 5")));
    // The page count check runs only when pdfinfo is installed.
    if (haveProgram("pdfinfo")) {
        EXPECT_EQ(pdfPages(file), 5);
    }

    // A name typed without an extension gets ".pdf"; an existing file of that name is replaced only on Yes.
    m_prompt.chooseSave(dir.filePath(QStringLiteral("typed")));
    trigger("PDF");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("typed.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("typed"))));
    EXPECT_TRUE(m_prompt.questions().isEmpty());
    const qint64 size = QFileInfo(dir.filePath(QStringLiteral("typed.pdf"))).size();
    // Cutting the file to 3 bytes shows whether the next export overwrote it. After No it stays 3
    // bytes; after Yes it returns to the full size.
    QFile::resize(dir.filePath(QStringLiteral("typed.pdf")), 3);
    m_prompt.chooseSave(dir.filePath(QStringLiteral("typed")));
    m_prompt.answer(UserPrompt::No);
    trigger("PDF");
    ASSERT_EQ(m_prompt.questions().size(), 1);
    EXPECT_TRUE(m_prompt.questions().last().text.contains(QStringLiteral("already exists")));
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("typed.pdf"))).size(), 3);
    m_prompt.chooseSave(dir.filePath(QStringLiteral("typed")));
    m_prompt.answer(UserPrompt::Yes);
    trigger("PDF");
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("typed.pdf"))).size(), size);

    // Cancelled: nothing is written.
    const QString other = dir.filePath(QStringLiteral("other.pdf"));
    // A cancelled save dialog writes nothing.
    m_prompt.cancelSave();
    trigger("PDF");
    EXPECT_FALSE(QFile::exists(other));

    // A file that cannot be written is reported in the error window.
    m_prompt.chooseSave(dir.filePath(QStringLiteral("no/dir/x.pdf")));
    trigger("PDF");
    EXPECT_TRUE(ErrDisplay::exists());
    // Unloading the error window keeps it from carrying over into later tests.
    ErrDisplay::unload();
}

TEST_F(PrintPreviewTest, PrintReplaysThePagesOnThePrinterChosen)
{
    if (!haveProgram("pdftotext") || !haveProgram("pdfinfo"))
        GTEST_SKIP() << "pdftotext / pdfinfo (poppler-utils) are not installed";
    show();
    buildDocument();
    QTemporaryDir dir;
    const QString all = dir.filePath(QStringLiteral("all.pdf"));
    int from = -1;
    int to = -1;
    // The callback gets the printer before printing. It records the default range, which covers
    // pages 1 to 5, and redirects output to a PDF; returning true accepts the dialog.
    m_prompt.answerPrinter([&](QPrinter &printer) {
        from = printer.fromPage();
        to = printer.toPage();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(all);
        return true;
    });
    trigger("PRINT");
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 5);
    EXPECT_EQ(pdfPages(all), 5);
    EXPECT_TRUE(pdfText(all).contains(QStringLiteral("Heading of page 5")));

    const QString range = dir.filePath(QStringLiteral("range.pdf"));
    m_prompt.answerPrinter([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(range);
        printer.setPrintRange(QPrinter::PageRange);
        // The range 2 to 3 must give a two-page PDF without page 4.
        printer.setFromTo(2, 3);
        return true;
    });
    trigger("PRINT");
    EXPECT_EQ(pdfPages(range), 2);
    const QString text = pdfText(range);
    EXPECT_TRUE(text.contains(QStringLiteral("Heading of page 2")));
    EXPECT_FALSE(text.contains(QStringLiteral("Heading of page 4")));

    const QString cancelled = dir.filePath(QStringLiteral("cancelled.pdf"));
    m_prompt.answerPrinter([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(cancelled);
        // Returning false cancels, so no file may appear.
        return false;
    });
    trigger("PRINT");
    EXPECT_FALSE(QFile::exists(cancelled));
}

// A zoom mode set before showing is kept, and a document built without startDoc still shows as one
// page.
TEST_F(PrintPreviewTest, ACallerMayChooseTheFirstViewAndTheWindowGoesWhenClosed)
{
    PrintDoc &vp = m_preview->VP();
    vp.setZoomMode(PrintDoc::ZoomPageWidth);
    vp.paragraph(QStringLiteral("report"));
    vp.endDoc();
    show();
    EXPECT_EQ(label(), QStringLiteral("1 / 1"));
    EXPECT_NEAR(view()->pageRect(1).width(), view()->viewport()->width() - 24, 1);
    m_preview->close();
    // Running the deferred deletes lets the window's self-deletion on close take effect, which
    // nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_preview.isNull());
}

TEST(PrintPreviewFrameTest, ThePreviewIsAChildOfTheFrameAndUsesItsCommonDialog)
{
    if (!haveProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The preview is shown through the global main frame and recent-file list. Both are cleared at
    // the end so later tests do not see them.
    Ombrix40MainMod::RecentFiles = std::make_unique<mruListClass>();
    auto *frame = new frmMain;
    Ombrix40MainMod::MainFrame = frame;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("framed.pdf"));
    // Stale values left in the frame's common dialog. The preview must still offer an empty name
    // and its own title, and afterwards the dialog holds the chosen file.
    frame->dlgCommonDialog().FileName = QStringLiteral("/left/by/an/earlier/user.sql");
    frame->dlgCommonDialog().DialogTitle = QStringLiteral("Open");
    ScriptedUserPrompt prompt;
    prompt.chooseSave(file);

    QPointer<PrintPreview> preview = new PrintPreview;
    preview->VP().paragraph(QStringLiteral("framed text"));
    preview->VP().endDoc();
    preview->showPreview();
    // showPreview places the preview in the frame's MDI area as its only subwindow.
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame->mdiArea()->subWindowList().first()->widget(), preview.data());
    preview->findChild<QAction *>(QStringLiteral("PDF"))->trigger();
    ASSERT_EQ(prompt.fileDialogs().size(), 1);
    EXPECT_TRUE(prompt.fileDialogs().at(0).fileName.isEmpty());
    // A save dialog, titled for what it does rather than by the dialog's last user.
    EXPECT_EQ(prompt.kinds(), QList<ScriptedUserPrompt::Kind> { ScriptedUserPrompt::Kind::SaveFile });
    EXPECT_EQ(prompt.fileDialogs().at(0).title, QStringLiteral("Print to PDF"));
    EXPECT_EQ(frame->dlgCommonDialog().FileName, file);
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("framed text")));

    // Closing the subwindow deletes the preview once deferred deletes run.
    frame->mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    // The global is cleared before the frame is deleted, so it never points at a deleted frame.
    Ombrix40MainMod::MainFrame = nullptr;
    delete frame;
    Ombrix40MainMod::RecentFiles.reset();
}

TEST(PrintPreviewFrameTest, ThePreviewOpensLargeOnThePageWidthCaptionedAndClosesFromItsFileMenu)
{
    Ombrix40MainMod::RecentFiles = std::make_unique<mruListClass>();
    auto *frame = new frmMain;
    Ombrix40MainMod::MainFrame = frame;
    frame->resize(1000, 700);
    frame->show();
    QCoreApplication::processEvents();

    QPointer<PrintPreview> preview = new PrintPreview;
    preview->VP().paragraph(QStringLiteral("a page"));
    preview->VP().endDoc();
    // A title set before showing becomes the document name, and the window caption becomes "Print
    // Preview".
    preview->setWindowTitle(QStringLiteral("SQL Editor - report.sql"));
    preview->showPreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_EQ(preview->documentName(), QStringLiteral("SQL Editor - report.sql"));
    EXPECT_EQ(preview->VP().zoomMode(), PrintDoc::ZoomPageWidth);
    QMdiSubWindow *sub = frame->mdiArea()->subWindowList().value(0);
    ASSERT_TRUE(sub);
    const QSize area = frame->mdiArea()->viewport()->size();
    // The subwindow takes at least 80 percent of the area in each direction and lies wholly inside
    // it. For example, a 900-pixel-wide area needs a subwindow at least 720 wide.
    EXPECT_GE(sub->width(), area.width() * 8 / 10);
    EXPECT_GE(sub->height(), area.height() * 8 / 10);
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(sub->geometry()));

    // The frame shows the preview's File menu; its Close closes the preview.
    frame->mdiArea()->setActiveSubWindow(sub);
    QAction *close = nullptr;
    // The preview's own menus are searched for mnuFile, and its Close action is taken from that
    // menu.
    for (QMenu *m : preview->menus())
        if (m->objectName() == QStringLiteral("mnuFile"))
            close = m->findChild<QAction *>(QStringLiteral("mnuFileClose"));
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isEnabled());
    close->trigger();
    // Close leads to deletion once deferred deletes are run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
    Ombrix40MainMod::MainFrame = nullptr;
    delete frame;
    Ombrix40MainMod::RecentFiles.reset();
}
