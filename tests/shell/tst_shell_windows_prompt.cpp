/*
 * Tests WidgetUserPrompt against the real Qt dialogs it opens. Each test arms whenModalOpens with
 * a callback that runs once the next modal widget is up, inside the prompt call's own modal loop.
 * The callback records what that widget shows, then clicks, accepts or rejects it so that the
 * prompt call returns. The test then compares the recorded values and the returned answer. The
 * callbacks close any other kind of modal widget, so a wrong dialog makes the test fail instead of
 * blocking it.
 */
#include "EventWait.h"
#include "tst_shell_windows_helpers.h"

// ---- the program's own prompt --------------------------------------------------

namespace {

// Shows what the widget prompt puts up, over a window of its own that is active.
class WidgetUserPromptTest : public ::testing::Test
{
protected:
    // Every dialog's parent is expected to be this owner window, so it must be shown and active
    // before any prompt runs.
    void SetUp() override
    {
        m_window.setWindowTitle("owner");
        m_window.show();
        activate();
    }
    // Closing a dialog need not give the activation back on this platform.
    void activate()
    {
        m_window.activateWindow();
        // An ASSERT inside this void helper returns only from activate(); the failure is still
        // recorded against the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window, eventwait::kLimitMs));
    }
    QWidget m_window;
    WidgetUserPrompt m_prompt;
};

// One row of the message box test: what is asked (buttons, icon, default), what the box must show,
// which standard button the callback clicks and which Answer must come back.
struct BoxCase
{
    UserPrompt::Buttons buttons;
    UserPrompt::Icon icon;
    UserPrompt::Button defaultButton;
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::Icon shownIcon;
    QMessageBox::StandardButton click;
    UserPrompt::Answer answer;
};

} // namespace

TEST_F(WidgetUserPromptTest, AMessageBoxShowsTheQuestionAsAskedAndReturnsTheButtonClicked)
{
    // Rows two and three ask the same question but click No and then Yes, so the answer has to
    // follow the click. Only row four names a default button (Cancel).
    const BoxCase cases[] = {
        { UserPrompt::Ok, UserPrompt::Icon::Information, UserPrompt::NoButton, QMessageBox::Ok,
            QMessageBox::Information, QMessageBox::Ok, UserPrompt::Ok },
        { UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question, UserPrompt::NoButton,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No, UserPrompt::No },
        { UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question, UserPrompt::NoButton,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::Yes, UserPrompt::Yes },
        { UserPrompt::Ok | UserPrompt::Cancel, UserPrompt::Icon::Question, UserPrompt::Cancel,
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question, QMessageBox::Cancel, UserPrompt::Cancel },
        { UserPrompt::Ok, UserPrompt::Icon::Warning, UserPrompt::NoButton, QMessageBox::Ok, QMessageBox::Warning,
            QMessageBox::Ok, UserPrompt::Ok },
        { UserPrompt::Ok, UserPrompt::Icon::Critical, UserPrompt::NoButton, QMessageBox::Ok, QMessageBox::Critical,
            QMessageBox::Ok, UserPrompt::Ok },
        { UserPrompt::Ok, UserPrompt::Icon::None, UserPrompt::NoButton, QMessageBox::Ok, QMessageBox::NoIcon,
            QMessageBox::Ok, UserPrompt::Ok },
    };
    int n = 0;
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(n++);
        // Activation is taken again for every row, because the previous row's box has just closed.
        activate();
        QString text, title;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QAbstractButton *defaultButton = nullptr;
        QAbstractButton *expectedDefault = nullptr;
        QWidget *parent = nullptr;
        bool seen = false;
        // The callback fires before ask() returns, so capturing the loop's locals by reference is
        // sound here. Clicking a button ends the box and gives ask() its answer.
        whenModalOpens([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            seen = true;
            text = box->text();
            title = box->windowTitle();
            buttons = box->standardButtons();
            icon = box->icon();
            parent = box->parentWidget();
            defaultButton = box->defaultButton();
            // The box's own Cancel button is read here, since the prompt builds the buttons; for
            // rows without Cancel this is null and goes unused.
            expectedDefault = box->button(QMessageBox::Cancel);
            box->button(c.click)->click();
        });
        const UserPrompt::Answer answer = m_prompt.ask({ .text = "Cancel executing this statement?",
            .title = "Ombrix Enterprise",
            .buttons = c.buttons,
            .icon = c.icon,
            .defaultButton = c.defaultButton });
        // Without the box nothing else was recorded, so a missing box stops the whole test here
        // rather than reporting every field.
        ASSERT_TRUE(seen);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(text, "Cancel executing this statement?");
        EXPECT_EQ(title, "Ombrix Enterprise");
        EXPECT_EQ(buttons, c.shownButtons);
        EXPECT_EQ(icon, c.shownIcon);
        EXPECT_EQ(parent, &m_window);
        // Only the Cancel-default row checks the default button; the other rows leave the choice
        // to QMessageBox.
        if (c.defaultButton == UserPrompt::Cancel) {
            EXPECT_EQ(defaultButton, expectedDefault);
        }
    }
}

TEST_F(WidgetUserPromptTest, FileDialogsOfferTheFilterAndFileAndReturnTheChoice)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("REPORT.SQL");
    // An empty REPORT.SQL gives the Open pass an existing file to accept.
    QFile(existing).open(QIODevice::WriteOnly);
    for (bool save : { false, true }) {
        SCOPED_TRACE(save ? "save" : "open");
        activate();
        // Save is given a new name: an existing one would ask to replace it first.
        const QString typed = save ? dir.filePath("NEW.SQL") : existing;
        QString title, selectedFilter, folder;
        QStringList filters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QWidget *parent = nullptr;
        whenModalOpens([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            if (!dlg) {
                w->close();
                return;
            }
            title = dlg->windowTitle();
            filters = dlg->nameFilters();
            selectedFilter = dlg->selectedNameFilter();
            folder = dlg->directory().absolutePath();
            mode = dlg->acceptMode();
            parent = dlg->parentWidget();
            // Types the full path into the widget dialog's file name field and accepts. If the
            // dialog stays open, it is rejected so that the prompt call still returns.
            dlg->findChild<QLineEdit *>("fileNameEdit")->setText(typed);
            static_cast<QDialog *>(dlg)->accept();
            if (dlg->isVisible())
                dlg->reject();
        });
        // The filter is in "description|patterns" pairs, and filterIndex counts from 1. Index 2
        // therefore picks "SQL Files (*.SQL)", and the first pair's ";" becomes a space: "Text
        // (*.TXT *.LST)".
        const UserPrompt::FileDialogSpec spec { .title = save ? "Save As" : "Open",
            .filter = "Text (*.TXT;*.LST)|*.TXT;*.LST|SQL Files (*.SQL)|*.SQL",
            .filterIndex = 2,
            .initialFolder = dir.path() };
        const std::optional<QString> chosen = save ? m_prompt.saveFile(spec) : m_prompt.openFile(spec);
        EXPECT_EQ(chosen, typed);
        EXPECT_EQ(title, save ? "Save As" : "Open");
        EXPECT_EQ(filters, (QStringList { "Text (*.TXT *.LST)", "SQL Files (*.SQL)" }));
        EXPECT_EQ(selectedFilter, "SQL Files (*.SQL)");
        EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
        EXPECT_EQ(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(parent, &m_window);
    }

    // A file name offered starts the dialog on it; a cancel returns nothing.
    QStringList offered;
    // Reads the files the dialog starts with, then rejects it. The save call must return nullopt
    // and must have offered exactly the existing path.
    whenModalOpens([&](QWidget *w) {
        if (auto *dlg = qobject_cast<QFileDialog *>(w))
            offered = dlg->selectedFiles();
        static_cast<QDialog *>(w)->reject();
    });
    EXPECT_EQ(m_prompt.saveFile({ .title = "Save", .filter = "SQL Files (*.SQL)|*.SQL", .fileName = existing }),
        std::nullopt);
    EXPECT_EQ(offered, QStringList { existing });
}

TEST_F(WidgetUserPromptTest, ThePrinterDialogOffersThePrintersRangeAndPageSetupHasItsTitle)
{
    QPrinter printer;
    // With the range 1 to 5, the print dialog is expected to show minPage 1, maxPage 5 and its
    // page range option.
    printer.setFromTo(1, 5);
    int minPage = 0, maxPage = 0;
    bool pageRange = false;
    whenModalOpens([&](QWidget *w) {
        if (auto *dlg = qobject_cast<QPrintDialog *>(w)) {
            minPage = dlg->minPage();
            maxPage = dlg->maxPage();
            pageRange = dlg->testOption(QAbstractPrintDialog::PrintPageRange);
        }
        static_cast<QDialog *>(w)->reject();
    });
    // The callback rejects the dialog, so printer() reports false.
    EXPECT_FALSE(m_prompt.printer(printer));
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 5);
    EXPECT_TRUE(pageRange);

    // A real printer gets the platform's dialog, the PDF target (no printer installed) the program's own.
    QString title;
    // The title is kept only when the expected dialog type opened, so a wrong type leaves it empty
    // and fails the check below.
    whenModalOpens([&](QWidget *w) {
        if (printer.outputFormat() == QPrinter::NativeFormat ? qobject_cast<QPageSetupDialog *>(w) != nullptr
                                                             : qobject_cast<PageSetupDialog *>(w) != nullptr)
            title = w->windowTitle();
        static_cast<QDialog *>(w)->reject();
    });
    EXPECT_FALSE(m_prompt.pageSetup(printer));
    EXPECT_EQ(title, "Page Setup");
}

namespace {
// A message handler is a plain function pointer and cannot capture, hence the file-level list.
QStringList g_warnings;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Debug output is ignored; warnings and worse are kept for the check after the dialog.
    if (type != QtDebugMsg)
        g_warnings << text;
}
} // namespace

TEST_F(WidgetUserPromptTest, PageSetupForThePdfTargetOffersPaperOrientationAndMargins)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A4, portrait, margins in millimetres as left 10, top 12, right 10, bottom 12. The dialog
    // must start from these values.
    printer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 12, 10, 12), QPageLayout::Millimeter));
    g_warnings.clear();
    // The handler is installed only around the page setup call and restored right after it, so
    // other tests keep their own output.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    bool shownAsBefore = false;
    whenModalOpens([&](QWidget *w) {
        auto *dlg = qobject_cast<PageSetupDialog *>(w);
        // A failed ASSERT returns only from this callback, not from the test.
        ASSERT_NE(dlg, nullptr);
        auto *paper = dlg->findChild<QComboBox *>("cboPaper");
        shownAsBefore = paper->currentText() == QPageSize::name(QPageSize::A4)
            && dlg->findChild<QRadioButton *>("optPortrait")->isChecked()
            && dlg->findChild<QDoubleSpinBox *>("txtMarginTop")->value() == 12;
        // Changes paper, orientation and left margin, then accepts. The layout must become Letter
        // and landscape with left 25 mm, while top stays 12. Margins are compared within 0.5 mm.
        paper->setCurrentIndex(paper->findText(QPageSize::name(QPageSize::Letter)));
        dlg->findChild<QRadioButton *>("optLandscape")->setChecked(true);
        dlg->findChild<QDoubleSpinBox *>("txtMarginLeft")->setValue(25);
        dlg->accept();
    });
    EXPECT_TRUE(m_prompt.pageSetup(printer));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(shownAsBefore);
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).left(), 25, 0.5);
    EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).top(), 12, 0.5);
    // Nothing about a dialog that cannot serve the target (the offscreen platform has its own notes).
    for (const QString &w : g_warnings)
        EXPECT_FALSE(w.contains("PageSetup", Qt::CaseInsensitive) || w.contains("non-native")) << w.toStdString();

    // Cancel leaves the printer as it was.
    whenModalOpens([&](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    // The first call left the printer on Letter, and rejecting this time must leave it there.
    EXPECT_FALSE(m_prompt.pageSetup(printer));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
}
