/*
 * Checks how ErrDisplay::ErrDisp routes a report. An operation that is not a notice fills the
 * named boxes of one error window and asks nothing. An "Information" operation, in each spelling
 * the tests list, goes to the prompt as an information box and creates no window. The fixture
 * unloads the window around every test and runs the event loop first, because a notice repeated
 * within one action is shown only once. ScriptedUserPrompt records each question and answers from
 * the queue filled by answer().
 */
#include "ErrDisplay.h"
#include "ScriptedUserPrompt.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {
// Reads a named field of the current error window: the QLineEdit's text if a line edit has that
// object name, otherwise the QPlainTextEdit's text. The name must belong to one of the two kinds,
// since the second findChild result is used without a check.
QString box(const char *name)
{
    if (auto *line = ErrDisplay::instance()->findChild<QLineEdit *>(name))
        return line->text();
    return ErrDisplay::instance()->findChild<QPlainTextEdit *>(name)->toPlainText();
}
} // namespace

class ErrDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test is a new user action.
        QCoreApplication::processEvents();
        // Drops any window a previous test left, so exists() and the boxes reflect only this
        // test's calls.
        ErrDisplay::unload();
    }
    void TearDown() override { ErrDisplay::unload(); }
    // Records what the code under test asks (questions(), asked()) and replies with the answers
    // queued by answer(); each notice in these tests queues one Ok first.
    ScriptedUserPrompt prompt;
};

TEST_F(ErrDisplayTest, AnErrorFillsTheErrorWindowWithoutAsking)
{
    // The native error goes in as the number -204 and must read back as the text "-204"; the SQL
    // state is given as a QString.
    ErrDisplay::ErrDisp("Statement Prepare", "no such table: X", QString("HY000"), -204);
    ASSERT_TRUE(ErrDisplay::exists());
    ErrDisplay *w = ErrDisplay::instance();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "SQL Statement Error");
    EXPECT_EQ(box("Operation"), "Statement Prepare");
    EXPECT_EQ(box("Description"), "no such table: X");
    EXPECT_EQ(box("SQLState"), "HY000");
    EXPECT_EQ(box("NativeError"), "-204");
    // The error reached no prompt at all: nothing was asked.
    EXPECT_TRUE(prompt.asked().isEmpty());
}

TEST_F(ErrDisplayTest, InformationGoesToAnInformationBox)
{
    // The operations callers use for notices, as they write them and with the
    // spacing and case a caller may get wrong.
    const char *operations[] = { "Information...", "Information", "  information... ", "INFORMATION" };
    for (const char *operation : operations) {
        SCOPED_TRACE(operation);
        // Unloaded per spelling, so the final exists() check sees only this round's notice;
        // `before` is needed because the prompt keeps the questions of earlier rounds.
        ErrDisplay::unload();
        const qsizetype before = prompt.questions().size();
        prompt.answer(UserPrompt::Ok);
        ErrDisplay::ErrDisp(operation, "Clipboard now contains Create Table Statement", QString(), QString());
        ASSERT_EQ(prompt.questions().size(), before + 1);
        const UserPrompt::Question q = prompt.questions().last();
        EXPECT_EQ(q.text, "Clipboard now contains Create Table Statement");
        // Ends the action, so the next round, which repeats the same text, counts as a new notice
        // instead of a repeat.
        QCoreApplication::processEvents();
        EXPECT_EQ(q.title, "Information");
        EXPECT_EQ(q.icon, UserPrompt::Icon::Information);
        EXPECT_EQ(q.buttons, UserPrompt::Buttons(UserPrompt::Ok));
        EXPECT_FALSE(ErrDisplay::exists()) << "no error window for a notice";
    }
}

TEST_F(ErrDisplayTest, ANoticeLeavesTheLastErrorAsItIs)
{
    // An error first, with no answer queued; the Ok below is for the notice alone.
    ErrDisplay::ErrDisp("Input Error", "Skip characters must be numeric!", QString(), QString());
    prompt.answer(UserPrompt::Ok);
    ErrDisplay::ErrDisp("Information...", "No records in result set...", QString(), QString());
    EXPECT_TRUE(ErrDisplay::instance()->isVisible());
    EXPECT_EQ(box("Operation"), "Input Error");
    EXPECT_EQ(box("Description"), "Skip characters must be numeric!");
    // One question only: the notice's. The error window above asked nothing.
    ASSERT_EQ(prompt.questions().size(), 1);

    // Operations that only resemble the notice ones are errors.
    const char *errors[] = { "Information Error", "Info", "" };
    // Each of these overwrites the window's boxes, the empty operation included, which leaves
    // "Operation" empty.
    for (const char *operation : errors) {
        SCOPED_TRACE(operation);
        ErrDisplay::ErrDisp(operation, "it failed", QString(), QString());
        EXPECT_EQ(box("Operation"), operation);
        EXPECT_EQ(box("Description"), "it failed");
    }
    // Still the one notice from before; none of these near-miss operations was asked.
    EXPECT_EQ(prompt.questions().size(), 1);
}

TEST_F(ErrDisplayTest, OneActionShowsTheSameNoticeOnce)
{
    // A handler that reaches the same notice twice shows one box; another
    // notice in the same handler is shown too.
    prompt.answer(UserPrompt::Ok);
    // Two answers for three calls: the second identical notice is dropped within the action, so
    // only two questions follow.
    prompt.answer(UserPrompt::Ok);
    ErrDisplay::ErrDisp("Information...", "No records in result set...", QString(), QString());
    ErrDisplay::ErrDisp("Information...", "No records in result set...", QString(), QString());
    ErrDisplay::ErrDisp("Information", "Job log viewer not available", QString(), QString());
    ASSERT_EQ(prompt.questions().size(), 2);
    EXPECT_EQ(prompt.questions().at(0).text, "No records in result set...");
    EXPECT_EQ(prompt.questions().at(1).text, "Job log viewer not available");

    // The next action, after the event loop ran, tells it again.
    QCoreApplication::processEvents();
    // One answer for the repeat of the second notice, which is asked again now that processEvents
    // ended the action.
    prompt.answer(UserPrompt::Ok);
    ErrDisplay::ErrDisp("Information", "Job log viewer not available", QString(), QString());
    EXPECT_EQ(prompt.questions().size(), 3);
}
