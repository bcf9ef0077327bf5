/*
 * Tests RegistryStore, a registry-style store of keys and typed values kept in a per-user file,
 * and SettingsStore built on it. RegistryStoreTest removes its test key before each case, so every
 * case starts empty and none depends on another. The cases check that values keep their type and
 * insertion order, and that key and value names match without case yet keep the spelling first
 * written. They also check that slashes and percent signs in key names survive, that a file
 * written directly in the stored layout reads back, and that SettingsStore values appear as
 * registry values.
 */
#include <ombRuntime/RegistryStore.h>
#include <ombRuntime/SettingsStore.h>

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
const quint32 HKCU = RegistryStore::CurrentUser;

class RegistryStoreTest : public ::testing::Test
{
protected:
    // Deleted recursively because a non-recursive delete refuses a key with children, as the key
    // deletion test shows, and earlier runs may leave child keys.
    void SetUp() override { RegistryStore::deleteKey(HKCU, "Software\\OmbrixTest", true); }
};
} // namespace

TEST_F(RegistryStoreTest, ValuesKeepTheirTypesAndOrder)
{
    const QString key = "Software\\OmbrixTest\\Types";
    // Zeta is written first on purpose: values() must list values in insertion order, not sorted
    // by name.
    ASSERT_TRUE(RegistryStore::setValue(HKCU, key, { "Zeta", RegistryStore::RegSz, QString("@literal, with comma") }));
    ASSERT_TRUE(RegistryStore::setValue(HKCU, key, { "Count", RegistryStore::RegDword, quint32(42) }));
    ASSERT_TRUE(
        RegistryStore::setValue(HKCU, key, { "List", RegistryStore::RegMultiSz, QStringList { "a", "b,c", "" } }));
    ASSERT_TRUE(RegistryStore::setValue(HKCU, key, { "Path", RegistryStore::RegExpandSz, QString("%TEMP%\\x") }));
    // The data begin with a zero byte, so binary values must not be cut at a zero.
    ASSERT_TRUE(RegistryStore::setValue(HKCU, key, { "Raw", RegistryStore::RegBinary, QByteArray("\x00\x01", 2) }));
    // A name full of path and separator characters must stay one value name, read back as written.
    ASSERT_TRUE(RegistryStore::setValue(HKCU, key, { "a/b=c;d", RegistryStore::RegSz, QString("odd name") }));

    const auto values = RegistryStore::values(HKCU, key);
    ASSERT_EQ(values.size(), 6);
    EXPECT_EQ(values[0].name, "Zeta");
    EXPECT_EQ(values[0].data.toString(), "@literal, with comma");
    EXPECT_EQ(values[1].type, RegistryStore::RegDword);
    EXPECT_EQ(values[1].data.toUInt(), 42u);
    EXPECT_EQ(values[2].data.toStringList(), (QStringList { "a", "b,c", "" }));
    EXPECT_EQ(values[3].type, RegistryStore::RegExpandSz);
    EXPECT_EQ(values[4].data.toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(values[5].name, "a/b=c;d");
}

TEST_F(RegistryStoreTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    const QString key = "Software\\OmbrixTest\\Case";
    RegistryStore::setValue(HKCU, key, { "MainLeft", RegistryStore::RegSz, QString("1") });
    // Both the key path and the name differ from the first write only in case, so this overwrites
    // that value; the check expects the first spelling kept and the new data.
    RegistryStore::setValue(HKCU, "SOFTWARE\\ombrixtest\\CASE", { "mainleft", RegistryStore::RegSz, QString("2") });
    const auto values = RegistryStore::values(HKCU, key);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0].name, "MainLeft");
    EXPECT_EQ(values[0].data.toString(), "2");
    EXPECT_EQ(RegistryStore::subKeys(HKCU, "software\\OMBRIXTEST"), QStringList { "Case" });
}

TEST_F(RegistryStoreTest, KeysExistWithoutValuesAndDeleteRespectsChildren)
{
    ASSERT_TRUE(RegistryStore::createKey(HKCU, "Software\\OmbrixTest\\A\\B"));
    EXPECT_TRUE(RegistryStore::keyExists(HKCU, "Software\\OmbrixTest\\A"));
    EXPECT_TRUE(RegistryStore::values(HKCU, "Software\\OmbrixTest\\A\\B").isEmpty());
    // A key with a child is refused without the recursive flag and the call reports false; with
    // the flag the key and everything below it go.
    EXPECT_FALSE(RegistryStore::deleteKey(HKCU, "Software\\OmbrixTest\\A", false));
    EXPECT_TRUE(RegistryStore::deleteKey(HKCU, "Software\\OmbrixTest\\A", true));
    EXPECT_FALSE(RegistryStore::keyExists(HKCU, "Software\\OmbrixTest\\A\\B"));
    // Deleting a value under a key that does not exist reports false.
    EXPECT_FALSE(RegistryStore::deleteValue(HKCU, "Software\\OmbrixTest\\Missing", "x"));
}

TEST_F(RegistryStoreTest, EveryKeyWrittenReadsBack)
{
    // Each name holds a slash or percent sign that must stay part of one key name: x/y/z is one
    // key under Slash, and %2F stays literal rather than becoming a slash.
    const char *const names[] = { "a/b", "/lead", "trail/", "//", "x/y/z", "100%", "%2F", "plain" };
    for (const char *n : names) {
        const QString name = QString::fromLatin1(n);
        const QString key = "Software\\OmbrixTest\\Slash\\" + name;
        ASSERT_TRUE(RegistryStore::setValue(HKCU, key, { "Value", RegistryStore::RegSz, name })) << n;
        EXPECT_TRUE(RegistryStore::keyExists(HKCU, key)) << n;
        RegistryStore::Value v;
        // Asked for as value though written as Value, so value names match without case.
        ASSERT_TRUE(RegistryStore::findValue(HKCU, key, "value", &v)) << n;
        EXPECT_EQ(v.data.toString(), name) << n;
        EXPECT_TRUE(RegistryStore::subKeys(HKCU, "Software\\OmbrixTest\\Slash").contains(name)) << n;
        ASSERT_TRUE(RegistryStore::createKey(HKCU, key + "\\Child")) << n;
        EXPECT_EQ(RegistryStore::subKeys(HKCU, key), QStringList { "Child" }) << n;
    }
    EXPECT_EQ(RegistryStore::subKeys(HKCU, "Software\\OmbrixTest\\Slash").size(), int(std::size(names)));
    // No key a exists even though a/b does, so slashes never split key paths. The next lines show
    // key names also match without case, with A/B finding a/b.
    EXPECT_FALSE(RegistryStore::keyExists(HKCU, "Software\\OmbrixTest\\Slash\\a"));
    EXPECT_FALSE(RegistryStore::deleteKey(HKCU, "Software\\OmbrixTest\\Slash\\A/B", false));
    EXPECT_TRUE(RegistryStore::deleteKey(HKCU, "Software\\OmbrixTest\\Slash\\A/B", true));
    EXPECT_FALSE(RegistryStore::keyExists(HKCU, "Software\\OmbrixTest\\Slash\\a/b"));
    EXPECT_TRUE(RegistryStore::keyExists(HKCU, "Software\\OmbrixTest\\Slash\\x/y/z\\child"));
}

TEST_F(RegistryStoreTest, AFileWrittenBeforeReadsAsItWas)
{
    {
        // Writes the stored layout through QSettings directly: slashes between key parts, an @key
        // entry for the key, an @order entry with hex-encoded value names, and each value under v_
        // plus its hex name. Closing the block destroys QSettings, which writes the file before
        // the store reads it.
        QSettings file(RegistryStore::fileName(HKCU), QSettings::IniFormat);
        file.setValue("Software/OmbrixTest/Old Key/@key", QString());
        file.setValue("Software/OmbrixTest/Old Key/@order", QString::fromLatin1(QByteArray("Top").toHex()));
        file.setValue("Software/OmbrixTest/Old Key/v_" + QString::fromLatin1(QByteArray("Top").toHex()), "100");
    }
    EXPECT_EQ(RegistryStore::subKeys(HKCU, "Software\\OmbrixTest"), QStringList { "Old Key" });
    RegistryStore::Value v;
    // A path and value name in other cases still find the entry written by QSettings.
    ASSERT_TRUE(RegistryStore::findValue(HKCU, "software\\ombrixtest\\old key", "TOP", &v));
    EXPECT_EQ(v.data.toString(), "100");
}

TEST(SettingsStoreTest, TextValuesWithDefaults)
{
    // Removed first so the default checks see a missing key even after an earlier run has saved
    // values.
    SettingsStore::deleteSetting("OmbrixTestApp", "Startup");
    // A missing key reads back as the default's text form.
    EXPECT_EQ(SettingsStore::getSetting("OmbrixTestApp", "Startup", "PrivateQAQQINI", false), "False");
    EXPECT_EQ(SettingsStore::getSetting("OmbrixTestApp", "Startup", "CurrentCacheSize", 250), "250");
    EXPECT_EQ(SettingsStore::getSetting("OmbrixTestApp", "Startup", "ProcedureLibrary", "KESTLIB"), "KESTLIB");
    EXPECT_EQ(SettingsStore::getSetting("OmbrixTestApp", "Startup", "Nothing"), "");

    // A bool, an int and a double are saved and read back as the text True, 5 and 1234.5; keys()
    // lists them in the order saved.
    SettingsStore::saveSetting("OmbrixTestApp", "Startup", "PrivateQAQQINI", true);
    SettingsStore::saveSetting("OmbrixTestApp", "Startup", "Nskip", 5);
    SettingsStore::saveSetting("OmbrixTestApp", "Startup", "MainLeft", 1234.5);
    EXPECT_EQ(SettingsStore::getSetting("OmbrixTestApp", "Startup", "PrivateQAQQINI", false), "True");
    EXPECT_EQ(SettingsStore::getSetting("OmbrixTestApp", "Startup", "Nskip", 0), "5");
    EXPECT_EQ(SettingsStore::getSetting("OmbrixTestApp", "Startup", "MainLeft", 0), "1234.5");
    EXPECT_EQ(SettingsStore::keys("OmbrixTestApp", "Startup"), (QStringList { "PrivateQAQQINI", "Nskip", "MainLeft" }));

    // The store is the registry's: the same value seen through it.
    RegistryStore::Value v;
    // The settings sit under the fixed parent key VB and VBA Program Settings, and the lowercase
    // nskip still finds Nskip.
    ASSERT_TRUE(RegistryStore::findValue(
        RegistryStore::CurrentUser, "Software\\VB and VBA Program Settings\\OmbrixTestApp\\Startup", "nskip", &v));
    EXPECT_EQ(v.data.toString(), "5");
    // The saved settings land in the current-user file on disk.
    EXPECT_TRUE(QFile::exists(RegistryStore::fileName(RegistryStore::CurrentUser)));
}
