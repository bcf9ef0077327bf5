/*
 * Tests two global registries. Commands maps each CommandId to a handler and keeps one QAction per
 * id, enabled only while a handler is registered and its condition, if any, holds. Windows maps an
 * interface to a window factory, or to a service whose factory runs on first use. A registration
 * made with an owner QObject goes when that owner is deleted, unless a later registration has
 * replaced it. Registrations outlive a test, so each one clears what it registered.
 */
#include <ombRuntime/Commands.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class CommandsTest : public ::testing::Test
{
protected:
    // Handlers here capture a test's locals by reference, so one left registered would count as
    // available, or run on dead locals, in the next test.
    void TearDown() override
    {
        for (CommandId id :
            { CommandId::ShowAbout, CommandId::ShowOptions, CommandId::ShowJobLogViewer, CommandId::RefreshJobLog })
            Commands::unregisterHandler(id);
    }
};

TEST_F(CommandsTest, ActionIsEnabledExactlyWhileAHandlerIsRegistered)
{
    QAction *action = Commands::action(CommandId::ShowAbout);
    // The action exists before any handler and is disabled, and the same pointer is handed out
    // after registering.
    EXPECT_FALSE(action->isEnabled());
    int runs = 0;
    Commands::registerHandler(CommandId::ShowAbout, [&runs] { ++runs; });
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(Commands::action(CommandId::ShowAbout), action);
    action->trigger();
    Commands::run(CommandId::ShowAbout);
    // Triggering the action and calling run both reach the handler: one call each makes 2.
    EXPECT_EQ(runs, 2);
    Commands::unregisterHandler(CommandId::ShowAbout);
    EXPECT_FALSE(action->isEnabled());
    // With no handler, run does nothing and throws nothing, so runs stays at 2.
    Commands::run(CommandId::ShowAbout);
    EXPECT_EQ(runs, 2);
}

TEST_F(CommandsTest, HandlerGoesWithItsOwnerButALaterRegistrationStays)
{
    auto owner = std::make_unique<QObject>();
    Commands::registerHandler(
        CommandId::ShowOptions, [] {}, owner.get());
    EXPECT_TRUE(Commands::available(CommandId::ShowOptions));
    owner.reset();
    // Deleting the owner removed the handler without an explicit unregister.
    EXPECT_FALSE(Commands::available(CommandId::ShowOptions));

    auto first = std::make_unique<QObject>();
    Commands::registerHandler(
        CommandId::ShowOptions, [] {}, first.get());
    int second = 0;
    Commands::registerHandler(CommandId::ShowOptions, [&second] { ++second; });
    // The registration without an owner replaced the one owned by first, so deleting first leaves
    // it in place and the run below reaches it once.
    first.reset();
    Commands::run(CommandId::ShowOptions);
    EXPECT_EQ(second, 1);
}

TEST_F(CommandsTest, ConditionDecidesAvailabilityAndRefreshTellsListeners)
{
    bool open = false;
    QSignalSpy spy(&Commands::instance(), &Commands::availabilityChanged);
    // The condition is false when registering, so the command is unavailable and no
    // availabilityChanged is sent.
    Commands::registerHandler(
        CommandId::ShowJobLogViewer, [] {}, nullptr, [&open] { return open; });
    EXPECT_FALSE(Commands::available(CommandId::ShowJobLogViewer));
    EXPECT_FALSE(Commands::action(CommandId::ShowJobLogViewer)->isEnabled());
    EXPECT_EQ(spy.count(), 0);
    open = true;
    // refresh evaluates the condition again and sends one signal carrying the id and the new
    // availability, true.
    Commands::refresh();
    EXPECT_TRUE(Commands::action(CommandId::ShowJobLogViewer)->isEnabled());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<CommandId>(), CommandId::ShowJobLogViewer);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
}

TEST_F(CommandsTest, HandlerMayReplaceItselfWhileItRuns)
{
    int runs = 0;
    Commands::registerHandler(CommandId::ShowAbout, [&runs] {
        ++runs;
        // The first run adds 1 and swaps in a handler that adds 10, which the second run calls: 1
        // + 10 = 11.
        Commands::registerHandler(CommandId::ShowAbout, [&runs] { runs += 10; });
    });
    Commands::run(CommandId::ShowAbout);
    Commands::run(CommandId::ShowAbout);
    EXPECT_EQ(runs, 11);
}

class IFirstWindow
{
public:
    virtual ~IFirstWindow() = default;
    virtual int kind() const = 0;
};
class ISecondWindow
{
public:
    virtual ~ISecondWindow() = default;
};
class FirstWindow : public IFirstWindow
{
public:
    explicit FirstWindow(int k)
        : m_kind(k)
    {
    }
    int kind() const override { return m_kind; }

private:
    int m_kind;
};

TEST_F(CommandsTest, ACommandWithoutAnItemRunsLikeAnyOther)
{
    EXPECT_FALSE(Commands::available(CommandId::RefreshJobLog));
    // Running an id that has no handler is harmless.
    Commands::run(CommandId::RefreshJobLog);
    int runs = 0;
    {
        QObject owner;
        Commands::registerHandler(
            CommandId::RefreshJobLog, [&runs] { ++runs; }, &owner);
        Commands::run(CommandId::RefreshJobLog);
    }
    // The owner left scope with its block, taking the handler along, so runs stays at 1.
    Commands::run(CommandId::RefreshJobLog);
    EXPECT_EQ(runs, 1);
}

// There is no fixture here, so the test unregisters its factory itself at the end.
TEST(WindowsTest, FactoriesAreFoundByInterfaceAndGoWithTheirOwner)
{
    EXPECT_FALSE(Windows::available<IFirstWindow>());
    EXPECT_EQ(Windows::create<IFirstWindow>(), nullptr);
    auto owner = std::make_unique<QObject>();
    Windows::registerFactory<IFirstWindow>([] { return new FirstWindow(1); }, owner.get());
    EXPECT_TRUE(Windows::available<IFirstWindow>());
    EXPECT_FALSE(Windows::available<ISecondWindow>());
    std::unique_ptr<IFirstWindow> w(Windows::create<IFirstWindow>());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->kind(), 1);
    // This registration has no owner and replaces the owned one, so deleting owner afterwards
    // leaves factory 2 in place.
    Windows::registerFactory<IFirstWindow>([] { return new FirstWindow(2); });
    owner.reset();
    std::unique_ptr<IFirstWindow> again(Windows::create<IFirstWindow>());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind(), 2);
    Windows::unregisterFactory<IFirstWindow>();
    EXPECT_FALSE(Windows::available<IFirstWindow>());
}

// A service that counts how many of its kind live.
class IService
{
public:
    virtual ~IService() = default;
    virtual int serial() const = 0;
};
class CountedService : public IService
{
public:
    // alive is raised on construction and lowered on destruction, so it counts the services that
    // currently exist.
    CountedService(int serial, int *alive)
        : m_serial(serial)
        , m_alive(alive)
    {
        ++*m_alive;
    }
    ~CountedService() override { --*m_alive; }
    int serial() const override { return m_serial; }

private:
    int m_serial;
    int *m_alive;
};

class ServicesTest : public ::testing::Test
{
protected:
    void TearDown() override { Windows::unregisterService<IService>(); }
    // A factory that makes services numbered from 1.
    std::function<std::unique_ptr<IService>()> factory()
    {
        // made is incremented before the service is built, so serials start at 1.
        return [this] { return std::make_unique<CountedService>(++made, &alive); };
    }
    int made = 0;
    int alive = 0;
};

TEST_F(ServicesTest, AServiceIsMadeOnceOnFirstUseAndGoesWithItsRegistration)
{
    EXPECT_EQ(Windows::service<IService>(), nullptr);
    Windows::registerService<IService>(factory());
    // Registering does not call the factory; madeService only reports an object made earlier and
    // never makes one.
    EXPECT_EQ(Windows::madeService<IService>(), nullptr);
    EXPECT_EQ(made, 0);
    IService *first = Windows::service<IService>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Windows::service<IService>(), first);
    EXPECT_EQ(Windows::madeService<IService>(), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(alive, 1);

    // Registering again replaces the object too; the next use makes a new one.
    Windows::registerService<IService>(factory());
    // Registering again destroyed the service already made: alive falls from 1 to 0.
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(Windows::madeService<IService>(), nullptr);
    ASSERT_NE(Windows::service<IService>(), nullptr);
    EXPECT_EQ(Windows::service<IService>()->serial(), 2);

    Windows::unregisterService<IService>();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(Windows::service<IService>(), nullptr);
}

TEST_F(ServicesTest, AServiceGoesWithItsOwnerButALaterRegistrationStays)
{
    auto owner = std::make_unique<QObject>();
    Windows::registerService<IService>(factory(), owner.get());
    ASSERT_NE(Windows::service<IService>(), nullptr);
    owner.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(Windows::service<IService>(), nullptr);

    auto earlier = std::make_unique<QObject>();
    Windows::registerService<IService>(factory(), earlier.get());
    Windows::registerService<IService>(factory());
    ASSERT_NE(Windows::service<IService>(), nullptr);
    // Trace: serial 1 died with owner; the later registration without an owner replaced the one
    // owned by earlier and made serial 2, so deleting earlier leaves 1 alive, serial 2.
    earlier.reset();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(Windows::madeService<IService>()->serial(), 2);
}

TEST_F(ServicesTest, AFailingFactoryLeavesNothingMadeAndIsTriedAgain)
{
    bool fail = true;
    Windows::registerService<IService>([&]() -> std::unique_ptr<IService> {
        if (fail)
            throw std::runtime_error("the table is locked");
        return std::make_unique<CountedService>(++made, &alive);
    });
    EXPECT_THROW(Windows::service<IService>(), std::runtime_error);
    EXPECT_EQ(Windows::madeService<IService>(), nullptr);
    fail = false;
    ASSERT_NE(Windows::service<IService>(), nullptr);
    EXPECT_EQ(alive, 1);
}

} // namespace
