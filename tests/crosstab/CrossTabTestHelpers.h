#pragma once
#include "Browse3dSetup.h"
#include "CrossTabWindows.h"
#include "ErrDisplay.h"
#include "F3.h"
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "IChartWindow.h"
#include "Ombrix40MainMod.h"
#include "SQLStmtRunner.h"
#include "f3dBrowse.h"
#include "frmMain.h"
#include <ombRuntime/Windows.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace crosstabtest {

inline void flushDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The operation and description the error window shows, or empty texts.
inline QPair<QString, QString> shownError()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "ErrDisplay" && w->isVisible())
            return { w->findChild<QLineEdit *>("Operation")->text(),
                w->findChild<QPlainTextEdit *>("Description")->toPlainText() };
    return {};
}

template <typename W> QList<W *> childWindows(frmMain *frame)
{
    QList<W *> windows;
    for (QMdiSubWindow *sub : frame->mdiArea()->subWindowList())
        if (auto *w = qobject_cast<W *>(sub->widget()))
            windows << w;
    return windows;
}

inline QMdiSubWindow *subWindowOf(QWidget *w)
{
    return qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

// Picks a field in the available list and presses an axis button.
inline void setAxis(Browse3dSetup *setup, const QString &field, const char *button)
{
    auto *available = setup->findChild<QListWidget *>("listAvailable");
    const auto items = available->findItems(field, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << field.toStdString();
    available->setCurrentItem(items.first());
    QTest::mouseClick(setup->findChild<QPushButton *>(button), Qt::LeftButton);
}

inline void addAggregate(Browse3dSetup *setup, const QString &field)
{
    auto *available = setup->findChild<QListWidget *>("listAvailable");
    const auto items = available->findItems(field, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << field.toStdString();
    available->setCurrentItem(items.first());
    emit available->itemDoubleClicked(items.first());
}

// The frame, the cross-tab's windows registered, and a runner per statement,
// on the main connection the test opens (openConnection) in the session of
// Base (a test with a ScopedSession `session`).
template <class Base> class CrossTabFrameTest : public Base
{
protected:
    virtual AdoConnectionPtr openConnection() = 0;

    void SetUp() override
    {
        Base::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        con = openConnection();
        this->session.changeOptions([](SessionOptions &o) {
            o.RowColor1 = 16770017;
            o.RowColor2 = 16777215;
            o.TotalRowBackColor = 14737632;
        });
        frame = new frmMain;
        frame->resize(1100, 760);
        frame->show();
        Ombrix40MainMod::MainFrame = frame;
        CrossTabWindows::registerWindows(&owner);
    }
    void TearDown() override
    {
        Windows::unregisterFactory<IBrowse3dSetup>();
        Windows::unregisterFactory<ICrossTabWindow>();
        Windows::unregisterService<IChartWindow>();
        Windows::unregisterFactory<IChartWindow>();
        ErrDisplay::unload();
        Ombrix40MainMod::MainFrame = nullptr;
        delete frame;
        frame = nullptr;
        flushDeletes();
        Base::TearDown();
    }

    // Starts the cross-tab of the statement: the runner opens the result and the setup dialog.
    Browse3dSetup *startBrowse(const QString &sql)
    {
        runner = SQLStmtRunner::create();
        QObject::connect(runner.get(), &SQLStmtRunner::StatementError, runner.get(),
            [this](const QString &operation, const QString &description) { errors << operation + ": " + description; });
        runner->Run3dBrowse(sql, con);
        const auto setups = childWindows<Browse3dSetup>(frame);
        runner.reset();
        return setups.isEmpty() ? nullptr : setups.last();
    }

    // Sets the axes and aggregates and presses OK; returns the cross-tab window.
    f3dBrowse *configure(Browse3dSetup *setup, int type, const QString &x, const QString &y, const QString &z,
        const QStringList &aggregates)
    {
        setup->findChild<QComboBox *>("Combo1")->setCurrentIndex(type);
        setAxis(setup, x, "Command1");
        setAxis(setup, y, "Command2");
        if (type == 1)
            setAxis(setup, z, "Command3");
        for (const QString &a : aggregates)
            addAggregate(setup, a);
        QTest::mouseClick(setup->findChild<QPushButton *>("Command4"), Qt::LeftButton);
        const auto windows = childWindows<f3dBrowse>(frame);
        return windows.isEmpty() ? nullptr : windows.last();
    }

    f3dBrowse *browse(const QString &sql, int type, const QString &x, const QString &y, const QString &z,
        const QStringList &aggregates)
    {
        Browse3dSetup *setup = startBrowse(sql);
        if (!setup)
            return nullptr;
        return configure(setup, type, x, y, z, aggregates);
    }

    // The column headings of a cross-tab whose Y axis has one value: the X
    // axis's values, NULL first.
    static QStringList headings(const f3dBrowse *w)
    {
        QStringList out;
        for (int col = 1; col < w->grid()->cols() - 1; ++col)
            out << w->grid()->textMatrix(0, col);
        return out;
    }

    QObject owner;
    frmMain *frame = nullptr;
    AdoConnectionPtr con;
    std::shared_ptr<SQLStmtRunner> runner;
    QStringList errors;
};

// The same on the host.
class CrossTabHostTest : public CrossTabFrameTest<HostSessionTest>
{
protected:
    AdoConnectionPtr openConnection() override { return openMainConnection(); }
};

// The sheet's cell texts row by row.
inline QList<QStringList> sheet(const omb::FlexGrid &grid)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells << grid.textMatrix(r, c);
        rows << cells;
    }
    return rows;
}

inline std::string show(const QList<QStringList> &rows)
{
    QString out;
    for (const QStringList &r : rows)
        out += r.join(" | ") + "\n";
    return out.toStdString();
}

} // namespace crosstabtest
