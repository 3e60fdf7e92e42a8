/*
 * Checks that settings written through a store reach the right INI file and come back from it,
 * with names matched regardless of case. The fixture gives the tests a temporary environment, so
 * the user and system files lie under its config and system folders. Writes go through setValue
 * and then sync; after that the tests read them back through a store or, to see the exact spelling
 * on disk, through parseIni. The parameterised part goes the other way: it writes the file by hand
 * and lets the store turn the text into an integer.
 */
#include "platform/SettingsStore.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <map>

using platform::SettingsStore;

namespace {

// A plain reading of an INI file: "section/name" -> value, exactly as written.
std::map<QString, QString> parseIni(const QString& path) {
    std::map<QString, QString> values;
    QFile file(path);
    // A file that cannot be opened gives an empty map, so a later at() throws and the test fails
    // there.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    QString section;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            // Drops the two brackets: "[Settings]" has 10 characters, and the 8 after the first
            // are kept.
            section = line.mid(1, line.size() - 2);
        } else if (const int eq = line.indexOf('='); eq > 0) {
            // The split is at the first '=', so "a=b=c" gives the name "a" and the value "b=c".
            // Lines without '=' or with nothing before it are skipped, and a repeated name keeps
            // its last value.
            values[section + '/' + line.left(eq)] = line.mid(eq + 1);
        }
    }
    return values;
}

// A named fixture of its own, so that these tests form one suite while the temporary environment
// comes from the base.
class SettingsStoreTest : public fmtest::TempEnvTest {};

}  // namespace

TEST_F(SettingsStoreTest, FileLivesUnderTheTemporaryConfigFolder) {
    SettingsStore user(QStringLiteral("FlowmillV2"));
    EXPECT_EQ(user.fileName(), QString::fromStdString(m_env.file("config/Orvane/FlowmillV2.ini")));
    SettingsStore system(QStringLiteral("FlowmillV2"), SettingsStore::Scope::System);
    EXPECT_EQ(system.fileName(), QString::fromStdString(m_env.file("system/Orvane/FlowmillV2.ini")));
}

TEST_F(SettingsStoreTest, NamesAreFoundWithoutRegardToCase) {
    {
        // This store lives in its own block and is gone before the next one opens, so the value
        // read below has to come from the file.
        SettingsStore s(QStringLiteral("FlowmillV2"));
        ASSERT_TRUE(s.setValue(QStringLiteral("Settings"), QStringLiteral("DebugLevel"), 65537));
        ASSERT_TRUE(s.sync());
    }
    SettingsStore s(QStringLiteral("FlowmillV2"));
    EXPECT_EQ(s.integer(QStringLiteral("SETTINGS"), QStringLiteral("debuglevel")), 65537);
    ASSERT_TRUE(s.setValue(QStringLiteral("settings"), QStringLiteral("DEBUGLEVEL"), 3));
    ASSERT_TRUE(s.sync());

    // The write kept the spelling that was in the file; no second value appeared.
    const auto ini = parseIni(s.fileName());
    // A store that added the new spelling beside the old one would leave two entries here.
    EXPECT_EQ(ini.size(), 1u);
    EXPECT_EQ(ini.at(QStringLiteral("Settings/DebugLevel")), QStringLiteral("3"));
    EXPECT_FALSE(s.value(QStringLiteral("Settings"), QStringLiteral("DebugFileName")).has_value());

    // Removal is tried with a third spelling, so it too has to match without regard to case.
    ASSERT_TRUE(s.remove(QStringLiteral("SETTINGS"), QStringLiteral("debugLevel")));
    ASSERT_TRUE(s.sync());
    EXPECT_FALSE(s.value(QStringLiteral("Settings"), QStringLiteral("DebugLevel")).has_value());
}

TEST_F(SettingsStoreTest, UserAndSystemScopesAreApart) {
    SettingsStore user(QStringLiteral("FlowmillV2"));
    SettingsStore system(QStringLiteral("FlowmillV2"), SettingsStore::Scope::System);
    ASSERT_TRUE(system.setValue(QStringLiteral("Product"), QStringLiteral("Path"), QStringLiteral("/opt/fm")));
    ASSERT_TRUE(system.sync());
    ASSERT_TRUE(user.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPort"), 1003));
    ASSERT_TRUE(user.sync());

    // Neither scope falls back to the other: a value set in one is absent when asked for in the
    // other.
    EXPECT_FALSE(user.string(QStringLiteral("Product"), QStringLiteral("Path")).has_value());
    EXPECT_FALSE(system.integer(QStringLiteral("Settings"), QStringLiteral("RPCPort")).has_value());
    EXPECT_EQ(system.string(QStringLiteral("product"), QStringLiteral("path")), QStringLiteral("/opt/fm"));

    const auto userIni = parseIni(user.fileName());
    const auto systemIni = parseIni(system.fileName());
    EXPECT_EQ(userIni.at(QStringLiteral("Settings/RPCPort")), QStringLiteral("1003"));
    EXPECT_EQ(systemIni.at(QStringLiteral("Product/Path")), QStringLiteral("/opt/fm"));
    // count() rather than at(), because at() would throw on the missing key that is expected here.
    EXPECT_EQ(userIni.count(QStringLiteral("Product/Path")), 0u);
}

TEST_F(SettingsStoreTest, ProgramsHaveTheirOwnFiles) {
    SettingsStore flowmill(QStringLiteral("FlowmillV2"));
    SettingsStore reruzoziz(QStringLiteral("Reruzoziz"));
    ASSERT_TRUE(flowmill.setValue(QStringLiteral("Settings"), QStringLiteral("DebugLevel"), 1));
    ASSERT_TRUE(flowmill.sync());
    EXPECT_NE(flowmill.fileName(), reruzoziz.fileName());
    EXPECT_FALSE(reruzoziz.value(QStringLiteral("Settings"), QStringLiteral("DebugLevel")).has_value());
}

struct IntegerCase {
    // Also becomes the suffix of the test's name, where GoogleTest takes letters, digits and
    // underscores but no spaces.
    const char* name;
    const char* text;
    // Empty when the text is not a number as a whole.
    std::optional<std::int64_t> want;
};

// GoogleTest finds this by argument lookup and prints the case's name in its reports instead of
// the bytes of the struct.
void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }

class SettingsInteger : public fmtest::TempEnvTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(SettingsInteger, ReadsTheText) {
    const IntegerCase& c = GetParam();
    QFile file(QString::fromStdString(m_env.file("config/Orvane/FlowmillV2.ini")));
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir().mkpath(QString::fromStdString(m_env.file("config/Orvane")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text goes in raw, without setValue, so the spaces and odd forms of the cases reach the
    // reader as a user might have typed them.
    file.write(QByteArray("[Settings]\nValue=") + c.text + "\n");
    file.close();
    SettingsStore s(QStringLiteral("FlowmillV2"));
    EXPECT_EQ(s.integer(QStringLiteral("Settings"), QStringLiteral("Value")), c.want);
}

// "010" read as octal would give 8, and 0xFFFFFFFF held in a signed 32-bit integer would turn into
// -1; the expected 10 and 4294967295 rule out both. Text that is a number only in part, such as
// "12ab" or "0x", counts as no number.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsInteger,
                         ::testing::Values(IntegerCase{"decimal", "65537", 65537},
                                           IntegerCase{"negative", "-12", -12},
                                           IntegerCase{"leading_zero_is_decimal", "010", 10},
                                           IntegerCase{"hexadecimal", "0x10001", 65537},
                                           IntegerCase{"dword_max", "0xFFFFFFFF", 4294967295LL},
                                           IntegerCase{"spaces_around", " 42 ", 42},
                                           IntegerCase{"word", "abc", std::nullopt},
                                           IntegerCase{"trailing_junk", "12ab", std::nullopt},
                                           IntegerCase{"bare_prefix", "0x", std::nullopt},
                                           IntegerCase{"empty", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });
