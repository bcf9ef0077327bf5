/*
 * Checks the GUI test support: widgets draw on the offscreen platform, settings and a death test's
 * child stay inside throw-away folders named ombrix-test-, and ScriptedUserPrompt answers scripted
 * questions in order, records every question asked, fails the test for a question not scripted or
 * an answer never asked for, and nests as the current prompt, declining everything when none is
 * installed.
 */
#include "OdbcTestEnv.h"
#include "ScriptedUserPrompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// A green-filled label covers the window; the pixel read sits low in the middle, away from the
// label's text, so it can only be the fill.
TEST(SupportGuiTest, WidgetsDrawOnTheOffscreenPlatform)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QMainWindow w;
    auto *label = new QLabel(QStringLiteral("x"));
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, QColor(10, 200, 30));
    label->setPalette(p);
    w.setCentralWidget(label);
    w.resize(200, 100);
    w.show();
    const QImage img = w.grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() - 5), QColor(10, 200, 30));
}

// QSettings must resolve a user-scope file to a path holding ombrix-test-, so the probe written
// here lands in a throw-away folder.
TEST(SupportGuiTest, SettingsLandInAThrowAwayFolder)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Ombrix40", "Startup");
    s.setValue("Probe", "1");
    s.sync();
    EXPECT_TRUE(s.fileName().contains("ombrix-test-")) << s.fileName().toStdString();
}

// A death test's child runs the program again and may end by _exit (the
// program's own way at a signal), so that nothing removes its folder: the
// folder sits inside the parent's, which goes with the parent, and is still its
// own.
TEST(SupportGuiTest, ADeathTestsChildKeepsItsFolderInsideItsParents)
{
    // The threadsafe style makes the child re-execute the program rather than only fork, which is
    // what gives the child a fresh start and a folder of its own; "folder " must appear in the
    // child's stderr, so the check also proves the child's block ran.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The parent's own folder carries the prefix too, which the child's check of its holder relies
    // on.
    ASSERT_TRUE(QFileInfo(OdbcTestEnv::tempDir()).fileName().startsWith(QStringLiteral("ombrix-test-")));
    // The child runs this test again from its start, with a folder of its own
    // made before it: only the child can say where that folder is.
    EXPECT_EXIT(
        {
            const QFileInfo own(OdbcTestEnv::tempDir());
            const QFileInfo holder(own.path());
            std::fprintf(stderr, "folder %s\n", qPrintable(own.filePath()));
            std::_Exit(own.fileName().startsWith(QStringLiteral("ombrix-test-"))
                        && holder.fileName().startsWith(QStringLiteral("ombrix-test-"))
                    ? 0
                    : 1);
        },
        ::testing::ExitedWithCode(0), "folder ");
}

TEST(ScriptedUserPromptTest, AnswersEachKindInOrderAndRecordsEveryQuestion)
{
    ScriptedUserPrompt prompt;
    prompt.answer(UserPrompt::Yes);
    prompt.answer(UserPrompt::Cancel);
    prompt.chooseOpen(QStringLiteral("/tmp/a.sql"));
    prompt.cancelSave();
    prompt.answerPageSetup([](QPrinter &printer) {
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    prompt.answerPrinter([](QPrinter &) { return false; });
    // Six answers are pending, one for each call scripted above.
    EXPECT_EQ(prompt.pending(), 6);

    // Code under test reaches the prompt only through UserPrompt::current(), which is now this
    // one.
    UserPrompt &asked = UserPrompt::current();
    EXPECT_EQ(&asked, &prompt);
    EXPECT_EQ(asked.ask({ .text = QStringLiteral("Save?"),
                  .title = QStringLiteral("Decision"),
                  .buttons = UserPrompt::Yes | UserPrompt::No,
                  .icon = UserPrompt::Icon::Question }),
        UserPrompt::Yes);
    EXPECT_EQ(asked.openFile({ .title = QStringLiteral("Open"), .filter = QStringLiteral("SQL Files (*.SQL)|*.SQL") }),
        QStringLiteral("/tmp/a.sql"));
    // cancelSave scripts a cancelled dialog, which answers std::nullopt.
    EXPECT_EQ(asked.saveFile({ .title = QStringLiteral("Save"), .fileName = QStringLiteral("x.sql") }), std::nullopt);
    EXPECT_EQ(asked.ask({ .text = QStringLiteral("Stop?"), .buttons = UserPrompt::Ok | UserPrompt::Cancel }),
        UserPrompt::Cancel);
    QPrinter printer;
    EXPECT_TRUE(asked.pageSetup(printer));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_FALSE(asked.printer(printer));
    // Every scripted answer was used, so none is left for the destructor to fail on.
    EXPECT_EQ(prompt.pending(), 0);

    using Kind = ScriptedUserPrompt::Kind;
    // kinds() lists every question asked, in order, across all kinds.
    EXPECT_EQ(prompt.kinds(),
        (QList<Kind> { Kind::Ask, Kind::OpenFile, Kind::SaveFile, Kind::Ask, Kind::PageSetup, Kind::Printer }));
    const QList<UserPrompt::Question> questions = prompt.questions();
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0].text, QStringLiteral("Save?"));
    EXPECT_EQ(questions[0].title, QStringLiteral("Decision"));
    EXPECT_EQ(questions[0].buttons, UserPrompt::Yes | UserPrompt::No);
    EXPECT_EQ(questions[0].icon, UserPrompt::Icon::Question);
    // The second ask gave no icon and is recorded with Information.
    EXPECT_EQ(questions[1].icon, UserPrompt::Icon::Information);
    const QList<UserPrompt::FileDialogSpec> files = prompt.fileDialogs();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].filter, QStringLiteral("SQL Files (*.SQL)|*.SQL"));
    // The open dialog gave no filter index and is recorded with 1.
    EXPECT_EQ(files[0].filterIndex, 1);
    EXPECT_EQ(files[1].title, QStringLiteral("Save"));
    EXPECT_EQ(files[1].fileName, QStringLiteral("x.sql"));
}

TEST(ScriptedUserPromptTest, AnUnscriptedQuestionFailsTheTestAndIsDeclined)
{
    ScriptedUserPrompt prompt;
    UserPrompt::Answer answer = UserPrompt::Ok;
    EXPECT_NONFATAL_FAILURE(
        answer = UserPrompt::current().ask({ .text = QStringLiteral("Overwrite?"), .title = QStringLiteral("Copy") }),
        "Unexpected message box \"Overwrite?\" (title \"Copy\", buttons Ok)");
    // An unscripted message box is declined with NoButton; each unscripted dialog below likewise
    // answers no file or false.
    EXPECT_EQ(answer, UserPrompt::NoButton);
    std::optional<QString> file = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(
        file = UserPrompt::current().openFile({ .title = QStringLiteral("Open") }), "Unexpected open dialog \"Open\"");
    EXPECT_EQ(file, std::nullopt);
    file = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(file = UserPrompt::current().saveFile({ .title = QStringLiteral("Save As") }),
        "Unexpected save dialog \"Save As\"");
    EXPECT_EQ(file, std::nullopt);
    QPrinter printer;
    bool accepted = true;
    EXPECT_NONFATAL_FAILURE(accepted = UserPrompt::current().pageSetup(printer), "Unexpected page set-up dialog");
    EXPECT_FALSE(accepted);
    accepted = true;
    EXPECT_NONFATAL_FAILURE(accepted = UserPrompt::current().printer(printer), "Unexpected printer dialog");
    EXPECT_FALSE(accepted);
    // Unscripted questions are still recorded, one for each of the five.
    EXPECT_EQ(prompt.asked().size(), 5);

    // An answer the box does not offer is a mistake of the script.
    prompt.answer(UserPrompt::Yes);
    // The scripted Yes is not offered by an Ok-only box, which is a failure of its own.
    EXPECT_NONFATAL_FAILURE(UserPrompt::current().ask({ .text = QStringLiteral("Done"), .buttons = UserPrompt::Ok }),
        "The answer Yes is not a button of the message box \"Done\"");
}

// A prompt that ends with answers left over fails the test as it is destroyed, naming the answer,
// or for callback answers giving their count.
TEST(ScriptedUserPromptTest, AnswersNobodyAskedForFailWhenThePromptEnds)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUserPrompt prompt;
            prompt.answer(UserPrompt::No);
        },
        "No message box came for the answer No");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUserPrompt prompt;
            prompt.chooseSave(QStringLiteral("/tmp/never.sql"));
        },
        "No save dialog came for /tmp/never.sql");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUserPrompt prompt;
            prompt.answerPrinter([](QPrinter &) { return true; });
        },
        "1 printer answer(s) never asked for");
}

// Each ScriptedUserPrompt installs itself and, when it ends, puts back the prompt that was current
// when it was made, so nested prompts unwind in order.
TEST(ScriptedUserPromptTest, EachPromptPutsThePreviousOneBack)
{
    UserPrompt *outer = &UserPrompt::current();
    {
        ScriptedUserPrompt first;
        EXPECT_EQ(&UserPrompt::current(), &first);
        {
            ScriptedUserPrompt second;
            EXPECT_EQ(&UserPrompt::current(), &second);
        }
        EXPECT_EQ(&UserPrompt::current(), &first);
    }
    EXPECT_EQ(&UserPrompt::current(), outer);

    // With none installed nobody is asked: every question is declined.
    UserPrompt *previous = UserPrompt::install(nullptr);
    // install() returns the prompt it replaces.
    EXPECT_EQ(previous, outer);
    // With none installed, current() still gives a prompt to ask, one that declines every
    // question.
    EXPECT_EQ(
        UserPrompt::current().ask({ .text = QStringLiteral("Anyone?"), .buttons = UserPrompt::Yes | UserPrompt::No }),
        UserPrompt::NoButton);
    EXPECT_EQ(UserPrompt::current().openFile({}), std::nullopt);
    QPrinter printer;
    EXPECT_FALSE(UserPrompt::current().printer(printer));
    // Putting the previous prompt back keeps it current for the tests that run after this one in
    // the same program.
    UserPrompt::install(previous);
}
