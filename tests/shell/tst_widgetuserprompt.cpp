#include "EventWait.h"
#include "MessageBoxExits.h"
#include "ModalHelpers.h"
#include "WidgetUserPrompt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

// The program's own file dialogs as the user meets them: what kind of dialog,
// which button, which filters and where it starts.

namespace {

// What a file dialog showed when it opened.
struct Shown
{
    bool seen = false;
    QString title;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QString acceptText;
    QStringList filters;
    QString folder;
    QString offered;
};

class WidgetUserPromptFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window, eventwait::kLimitMs));
    }

    // Records the next file dialog, then types `typed` into it and presses its
    // accept button as the user does; an empty text cancels.
    void answerNext(const QString &typed)
    {
        auto shown = std::make_shared<Shown>();
        whenModalOpens([shown, typed](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            shown->seen = true;
            shown->title = dialog->windowTitle();
            shown->acceptMode = dialog->acceptMode();
            shown->fileMode = dialog->fileMode();
            shown->filters = dialog->nameFilters();
            shown->folder = dialog->directory().absolutePath();
            shown->offered = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QPushButton *accept = nullptr;
            for (QAbstractButton *b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    accept = qobject_cast<QPushButton *>(b);
            shown->acceptText = accept ? accept->text().remove(QLatin1Char('&')) : QString();
            if (typed.isEmpty() || !accept) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            // A question the dialog asks then (a file to replace) fails the test
            // and is declined.
            QTimer::singleShot(1000, dialog, [dialog] {
                if (auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    ADD_FAILURE() << "the dialog asked: " << question->text().toStdString();
                    question->reject();
                }
                if (dialog->isVisible())
                    dialog->reject();
            });
            QTest::mouseClick(accept, Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        m_shown = shown;
    }
    const Shown &shown() const { return *m_shown; }

    QWidget m_window;
    WidgetUserPrompt m_prompt;
    QTemporaryDir m_dir;
    std::shared_ptr<Shown> m_shown;
};

} // namespace

TEST(WidgetUserPromptFilterTest, EachPatternIsShownOnce)
{
    const struct
    {
        const char *filter;
        const char *shown;
    } cases[] = {
        { "PDF Files (*.PDF)|*.PDF", "PDF Files (*.PDF)" },
        { "PDF Files|*.pdf", "PDF Files (*.pdf)" },
        { "Ombrix XML (*.xml)|*.XML", "Ombrix XML (*.XML)" },
        { "HTML Files|*.html;*.htm", "HTML Files (*.html *.htm)" },
        { "Text (*.TXT;*.LST)|*.TXT;*.LST|SQL Files (*.SQL)|*.SQL", "Text (*.TXT *.LST);;SQL Files (*.SQL)" },
        // A description naming other patterns than the entry's keeps them and gets the entry's.
        { "SQL Files (*.SQL)|*.SQL;*.TXT", "SQL Files (*.SQL) (*.SQL *.TXT)" },
        { "Bmp Files(*.BMP)|*.bmp|All Files(*.*)|*.*|", "Bmp Files(*.bmp);;All Files(*.*)" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(WidgetUserPrompt::qtFilter(QString::fromLatin1(c.filter)), QString::fromLatin1(c.shown)) << c.filter;
}

TEST_F(WidgetUserPromptFileTest, AFileThatMayNotExistIsChosenInASaveDialogThatDoesNotAskToReplace)
{
    const QString existing = m_dir.filePath(QStringLiteral("reports.xml"));
    QFile(existing).open(QIODevice::WriteOnly);
    const struct
    {
        const char *title;
        const char *shownTitle;
        QString typed;
    } cases[] = {
        { "Choose a File or enter a new file name", "Choose a File or enter a new file name",
            m_dir.filePath(QStringLiteral("new.xml")) },
        // Untitled, it is titled as a save dialog, not "Open".
        { "", "Save As", m_dir.filePath(QStringLiteral("new.pdf")) },
        // An existing file is taken without a question: the caller adds to it.
        { "", "Save As", existing },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        answerNext(c.typed);
        const std::optional<QString> chosen = m_prompt.openFile({ .title = QString::fromLatin1(c.title),
            .filter = QStringLiteral("PDF Files (*.PDF)|*.PDF"),
            .initialFolder = m_dir.path(),
            .mode = UserPrompt::FileMode::AnyFile });
        ASSERT_TRUE(shown().seen);
        EXPECT_EQ(chosen, c.typed);
        EXPECT_EQ(shown().title, QString::fromLatin1(c.shownTitle));
        EXPECT_EQ(shown().acceptMode, QFileDialog::AcceptSave);
        EXPECT_EQ(shown().fileMode, QFileDialog::AnyFile);
        EXPECT_EQ(shown().acceptText, "Save");
        EXPECT_EQ(shown().filters, QStringList { "PDF Files (*.PDF)" });
    }

    // A name offered keeps its extension, whichever the filter's is.
    const QString target = m_dir.filePath(QStringLiteral("target.mdb"));
    answerNext(QString());
    EXPECT_EQ(m_prompt.openFile({ .filter = QStringLiteral("SQLite Databases|*.db;*.sqlite;*.sqlite3"),
                  .fileName = target,
                  .mode = UserPrompt::FileMode::AnyFile }),
        std::nullopt);
    EXPECT_EQ(shown().offered, QStringLiteral("target.mdb"));
    EXPECT_EQ(shown().folder, QDir(m_dir.path()).absolutePath());

    // Choosing a file to read stays an open dialog.
    answerNext(existing);
    EXPECT_EQ(m_prompt.openFile({ .title = QStringLiteral("Open"),
                  .filter = QStringLiteral("XML Files (*.XML)|*.XML"),
                  .initialFolder = m_dir.path() }),
        existing);
    EXPECT_EQ(shown().acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(shown().acceptText, "Open");
}

TEST_F(WidgetUserPromptFileTest, ADialogWithoutAFolderStartsWhereTheLastChoiceWasMade)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("first"));
    QDir(m_dir.path()).mkpath(QStringLiteral("second"));
    const QString first = QDir(m_dir.filePath(QStringLiteral("first"))).absolutePath();
    const QString second = QDir(m_dir.filePath(QStringLiteral("second"))).absolutePath();
    ASSERT_NE(QDir::currentPath(), first);
    const QString pdf = QStringLiteral("PDF Files (*.PDF)|*.PDF");

    // Before any choice, the caller's folder.
    answerNext(first + QStringLiteral("/one.pdf"));
    EXPECT_TRUE(m_prompt.saveFile({ .filter = pdf, .initialFolder = first }));
    EXPECT_EQ(shown().folder, first);
    EXPECT_EQ(m_prompt.lastFolder(), first);

    // No folder and no name: where the last file was chosen, for every kind of dialog.
    for (UserPrompt::FileMode mode : { UserPrompt::FileMode::AnyFile, UserPrompt::FileMode::ExistingFile }) {
        answerNext(QString());
        EXPECT_EQ(m_prompt.openFile({ .filter = pdf, .mode = mode }), std::nullopt);
        EXPECT_EQ(shown().folder, first);
    }
    // A bare name is offered there too.
    answerNext(QString());
    EXPECT_EQ(m_prompt.saveFile({ .filter = pdf, .fileName = QStringLiteral("two.pdf") }), std::nullopt);
    EXPECT_EQ(shown().folder, first);
    EXPECT_EQ(shown().offered, QStringLiteral("two.pdf"));
    // The caller's own folder still wins, and a cancel changes nothing.
    answerNext(QString());
    EXPECT_EQ(m_prompt.saveFile({ .filter = pdf, .initialFolder = second }), std::nullopt);
    EXPECT_EQ(shown().folder, second);
    EXPECT_EQ(m_prompt.lastFolder(), first);

    // A folder chosen is where the next dialog starts.
    answerNext(second);
    EXPECT_EQ(m_prompt.openFile({ .mode = UserPrompt::FileMode::Folder }), second);
    EXPECT_EQ(m_prompt.lastFolder(), second);
    answerNext(QString());
    EXPECT_EQ(m_prompt.saveFile({ .filter = pdf }), std::nullopt);
    EXPECT_EQ(shown().folder, second);
}

TEST_F(WidgetUserPromptFileTest, AMessageBoxWithoutATitleCarriesTheProgramsTitle)
{
    for (const QString &title : { QString(), QStringLiteral("User Error") }) {
        QString shownTitle;
        whenModalOpens([&shownTitle](QWidget *w) {
            shownTitle = w->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(w))
                box->button(QMessageBox::Ok)->click();
            else
                w->close();
        });
        EXPECT_EQ(m_prompt.ask({ .text = QStringLiteral("Report must have a description in order to be saved."),
                      .title = title }),
            UserPrompt::Ok);
        EXPECT_EQ(shownTitle, title.isEmpty() ? QStringLiteral("Ombrix Enterprise") : title);
    }
}

// Each way out of a message box, with and without an escape answer of its own:
// Escape and the box's close button give the escape answer when the question
// names one (a save question's Cancel, with no Cancel button shown), else the
// box's own choice (its No); the buttons give themselves.
TEST_F(WidgetUserPromptFileTest, EscapeAndTheCloseButtonGiveTheQuestionsEscapeAnswer)
{
    using Way = BoxExit;
    const struct
    {
        const char *what;
        Way way;
        UserPrompt::Button escape;
        UserPrompt::Answer expected;
    } cases[] = {
        { "Yes", Way::Yes, UserPrompt::Cancel, UserPrompt::Yes },
        { "No", Way::No, UserPrompt::Cancel, UserPrompt::No },
        { "Escape", Way::Escape, UserPrompt::Cancel, UserPrompt::Cancel },
        { "close button", Way::CloseButton, UserPrompt::Cancel, UserPrompt::Cancel },
        { "Escape, no escape answer", Way::Escape, UserPrompt::NoButton, UserPrompt::No },
        { "close button, no escape answer", Way::CloseButton, UserPrompt::NoButton, UserPrompt::No },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList shown;
        whenModalOpens([&shown, way = c.way](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            for (QAbstractButton *b : box->buttons())
                if (!b->isHidden())
                    shown << b->text().remove(QLatin1Char('&'));
            leaveMessageBox(box, way);
        });
        EXPECT_EQ(m_prompt.ask({ .text = QStringLiteral("Do you want to save the changes you made to x.sql"),
                      .title = QStringLiteral("Decision"),
                      .buttons = UserPrompt::Yes | UserPrompt::No,
                      .icon = UserPrompt::Icon::Question,
                      .escapeButton = c.escape }),
            c.expected);
        shown.sort();
        EXPECT_EQ(shown, QStringList({ "No", "Yes" }));
    }
}

// Work about to go away goes only on No, or on Yes when its save succeeds; the
// save runs on Yes alone, and Escape and the close button keep the work.
TEST_F(WidgetUserPromptFileTest, OnlyNoOrASuccessfulSaveLetsUnsavedWorkGo)
{
    UserPrompt *before = UserPrompt::install(&m_prompt);
    const struct
    {
        const char *what;
        BoxExit way;
        bool saveSucceeds;
        bool goesOn;
        int saves;
    } cases[] = {
        { "Yes, saved", BoxExit::Yes, true, true, 1 },
        { "Yes, the save failed", BoxExit::Yes, false, false, 1 },
        { "No", BoxExit::No, true, true, 0 },
        { "Escape", BoxExit::Escape, true, false, 0 },
        { "close button", BoxExit::CloseButton, true, false, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        whenModalOpens([way = c.way](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                leaveMessageBox(box, way);
            else
                w->close();
        });
        int saves = 0;
        EXPECT_EQ(
            UserPrompt::saveBeforeLeaving({ .text = QStringLiteral("Do you want to save the changes you made to x.sql"),
                                              .title = QStringLiteral("Decision"),
                                              .buttons = UserPrompt::Yes | UserPrompt::No,
                                              .icon = UserPrompt::Icon::Question },
                [&saves, &c] {
                    ++saves;
                    return c.saveSucceeds;
                }),
            c.goesOn);
        EXPECT_EQ(saves, c.saves);
    }
    UserPrompt::install(before);
}

// A script saved under a name typed without an extension gets the default one,
// so that the Open dialog, which lists only that extension, shows it; a name
// with another extension is kept as typed.
TEST_F(WidgetUserPromptFileTest, ANameWithoutAnExtensionGetsTheDefaultOneTheOpenDialogLists)
{
    const QString sql = QStringLiteral("SQL Files (*.SQL)|*.SQL");
    const QString folder = QDir(m_dir.path()).absolutePath();
    const struct
    {
        const char *typed;
        const char *saved;
    } cases[] = {
        { "bint", "bint.SQL" },
        { "a.txt", "a.txt" },
        { "report.sql", "report.sql" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        answerNext(QString::fromLatin1(c.typed));
        const std::optional<QString> chosen = m_prompt.saveFile({ .title = QStringLiteral("Save As"),
            .filter = sql,
            .initialFolder = folder,
            .defaultSuffix = QStringLiteral("SQL") });
        ASSERT_TRUE(shown().seen);
        EXPECT_EQ(chosen, folder + QLatin1Char('/') + QString::fromLatin1(c.saved));
        if (chosen) {
            QFile f(*chosen);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("select 1");
        }
    }
    // The question before a file is replaced names the file the name stands for.
    auto question = std::make_shared<QString>();
    whenModalOpens([question](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        QTimer::singleShot(300, dialog, [question, dialog] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                *question = box->text();
                box->button(QMessageBox::Yes)->click();
            } else if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("bint"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        for (QAbstractButton *b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(m_prompt.saveFile({ .filter = sql, .initialFolder = folder, .defaultSuffix = QStringLiteral("SQL") }),
        folder + QStringLiteral("/bint.SQL"));
    EXPECT_TRUE(question->startsWith(QStringLiteral("bint.SQL already exists"))) << question->toStdString();

    // Without a default extension the name stays as typed.
    answerNext(QStringLiteral("plain"));
    EXPECT_EQ(m_prompt.saveFile({ .filter = sql, .initialFolder = folder }), folder + QStringLiteral("/plain"));

    // The Open dialog with the scripts' filter lists the script saved as "bint".
    auto listed = std::make_shared<QStringList>();
    whenModalOpens([listed](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        if (view) {
            // The folder is read on another thread: wait until it is.
            EXPECT_TRUE(QTest::qWaitFor(
                [view] { return view->model()->rowCount(view->rootIndex()) >= 2; }, eventwait::kLimitMs));
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                *listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
        }
        dialog->reject();
    });
    EXPECT_EQ(
        m_prompt.openFile({ .title = QStringLiteral("Open"), .filter = sql, .initialFolder = folder }), std::nullopt);
    listed->sort();
    EXPECT_EQ(*listed, QStringList({ "bint.SQL", "report.sql" }));
}

// A listed name the name rule refuses (one holding U+FFFD: a name whose bytes
// are not UTF-8 is listed so) is not taken when it is double-clicked or typed:
// the dialog says the rule's reason and stays open, in every kind of dialog.
TEST_F(WidgetUserPromptFileTest, ANameTheRuleRefusesIsNotTakenAndTheDialogSaysWhy)
{
    // A name really holding U+FFFD, as a name whose bytes are not UTF-8 is
    // given to the program (Qt's own dialog leaves such a name out of its list).
    const QString listed = QStringLiteral("x") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".sql");
    {
        const QByteArray path = QFile::encodeName(m_dir.path()) + "/x\xEF\xBF\xBD.sql";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const struct
    {
        const char *label;
        bool save;
        UserPrompt::FileMode mode;
    } cases[] = {
        { "open", false, UserPrompt::FileMode::ExistingFile },
        { "save as", true, UserPrompt::FileMode::AnyFile },
        { "a file to add to", false, UserPrompt::FileMode::AnyFile },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto said = std::make_shared<QString>();
        auto stayedOpen = std::make_shared<bool>(false);
        whenModalOpens([said, stayedOpen, listed](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
            // The folder's model fills in the background: looked for until listed.
            QModelIndex item;
            const bool shown = QTest::qWaitFor(
                [&] {
                    const QModelIndex root = view->rootIndex();
                    for (int r = 0; r < view->model()->rowCount(root); ++r)
                        if (view->model()->index(r, 0, root).data().toString() == listed)
                            item = view->model()->index(r, 0, root);
                    return item.isValid();
                },
                eventwait::kLimitMs);
            if (!shown) {
                ADD_FAILURE() << "not listed";
                dialog->reject();
                return;
            }
            whenModalOpens([said](QWidget *box) {
                if (auto *message = qobject_cast<QMessageBox *>(box))
                    *said = message->text();
                box->close();
            });
            view->scrollTo(item);
            const QPoint at = view->visualRect(item).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            // The message box, if any, is shown and closed within the double-click.
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            *stayedOpen = dialog->isVisible();
            if (dialog->isVisible())
                dialog->reject();
        });
        const UserPrompt::FileDialogSpec spec { .title = QStringLiteral("Open"),
            .filter = QStringLiteral("SQL Files (*.SQL)|*.SQL"),
            .initialFolder = m_dir.path(),
            .mode = c.mode };
        const std::optional<QString> chosen = c.save ? m_prompt.saveFile(spec) : m_prompt.openFile(spec);
        EXPECT_EQ(chosen, std::nullopt);
        EXPECT_TRUE(*stayedOpen);
        EXPECT_TRUE(said->contains(QLatin1String("not valid UTF-8"))) << said->toStdString();
    }
}
