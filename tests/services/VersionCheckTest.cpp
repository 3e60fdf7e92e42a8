/*
 * Tests the version check in pieces and end to end: comparing version records, finding notices in
 * a served JSON text, the settings read by the start-up call, and the HTML and dialog that present
 * a link. The network cases run against a local FtpStub whose port is passed in a VersionServer or
 * written to settings. They are judged by the links the callback received or by the connections
 * the stub accepted. The start-up case also changes state of the whole process, the QSettings
 * system path and g_bCheckNewVersion, so its steps depend on their order.
 */
#include "FtpStub.h"
#include "TempEnv.h"
#include "core/Settings.h"
#include "services/NewVersionUI.h"
#include "services/VersionCheck.h"

#include <QCheckBox>
#include <QPushButton>
#include "controls/XHTMLStatic.h"
#include <QSettings>
#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using fttest::FtpScript;
using fttest::FtpStub;

namespace {

// An empty string skips SplitVersion and leaves parts as a new record has them; the "" row of the
// comparison table uses this.
VersionRecord record(const std::string& version) {
    VersionRecord r;
    if (!version.empty()) r.parts = SplitVersion(version);
    return r;
}

// The port is read from the running stub, so the stub has to exist before this is called.
VersionServer serverOf(const FtpStub& stub) {
    VersionServer server;
    server.address = "127.0.0.1";
    server.port = std::to_string(stub.port());
    server.login = "guest";
    server.password = "pw";
    return server;
}

// Runs the check against a server holding `json`; the links of the notices shown.
std::vector<std::string> noticesFor(const std::string& json, const std::string& local = "3.1.4.100") {
    FtpScript script;
    script.pieces = {json};
    FtpStub stub(script);
    std::vector<std::string> links;
    // The links are read right after this call, so the check has to finish its callbacks before it
    // returns. The callback answers true each time, and the row with two matches expects both
    // links.
    CheckForNewVersion(local, serverOf(stub), [&](const std::string& link) {
        links.push_back(link);
        return true;
    });
    return links;
}

}  // namespace

TEST(VersionCheck, IsNewerVersion) {
    struct Case {
        const char* remote;
        const char* local;
        bool newer;
    };
    const Case cases[] = {
        {"3.1.4", "3.1.4.100", false}, {"3.10", "3.1.4.100", true},  {"3.1.5", "3.1.4.100", true},
        {"", "3.1.4.100", false},      {"3.1.4.100", "3.1.4.100", false}, {"2.9.9.9", "3.1.4.100", false},
        {"3,1,4,101", "3.1.4.100", true}, {"9.0.0", "8.99.99.99", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(record(c.remote), record(c.local)), c.newer) << c.remote;
    // The part "1a" is no number, so the comparison throws instead of answering false. The table
    // of notices below expects the whole check to turn such a version into no notice.
    EXPECT_THROW(IsNewerVersion(record("3.1a.0"), record("3.1.4.100")), boost::bad_lexical_cast);
}

TEST(VersionCheck, JoinedFormEndsWithADot) {
    // Both separators split, and a dot follows each part, the last one too: 3 | 2 | 0 becomes
    // "3.2.0.".
    EXPECT_EQ(record("3,2.0").joined(), "3.2.0.");
}

TEST(VersionCheck, NoticesByVersionsFile) {
    const std::string newer = R"({"Flowmill":{"Voridazo":{"version":"9.0.0","link":"https://h/x"}}})";
    struct Case {
        std::string json;
        std::vector<std::string> links;
    };
    // Rows with links show that "software" may be an array or an object, that keys match in either
    // case, and that several matches are reported in order. The empty rows each break one
    // condition: another inner or outer key, a version that is not newer or not numeric, text that
    // is not JSON, or another top-level key.
    const Case cases[] = {
        {R"({"software":[)" + newer + "]}", {"https://h/x"}},
        {R"({"software":[{"FLOWMILL":{"voridazo":{"version":"9.0.0","link":"L"}}}]})", {"L"}},
        {R"({"software":{"a":)" + newer + R"(,"b":{"flowmill":{"VORIDAZO":{"version":"9.1","link":"M"}}}}})",
         {"https://h/x", "M"}},
        {R"({"software":[{"Flowmill":{"Other":{"version":"9.0.0","link":"L"}}}]})", {}},
        {R"({"software":[{"Flowmill":{"Voridazo":{"version":"3.1.4","link":"L"}}}]})", {}},
        {R"({"software":[{"Flowmill":{"Voridazo":{"version":"3.1x.0","link":"L"}}}]})", {}},
        {R"({"software":[{"Other":{"Voridazo":{"version":"9.0.0","link":"L"}}}]})", {}},
        {"not json", {}},
        {R"({"programs":[)" + newer + "]}", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(noticesFor(c.json), c.links) << c.json;
}

TEST(VersionCheck, ShortLocalVersionConnectsToNothing) {
    FtpStub stub(FtpScript{});
    // "3.1" has only two parts, and the check has to give up on it before it opens a connection.
    CheckForNewVersion("3.1", serverOf(stub), [](const std::string&) { return true; });
    EXPECT_EQ(stub.accepted(), 0);
}

TEST(VersionCheck, StartUpCallHonoursTheSettings) {
    fmtest::TempEnv env;
    // Moves the system-wide settings into the temporary folder, so the machine's own are neither
    // read nor changed. setPath does not affect QSettings objects that already exist, so it comes
    // first.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, QString::fromStdString(env.path()));
    FtpScript script;
    script.pieces = {R"({"software":[]})"};
    // The value serves as both the flag and the expected number of connections: 0 gives 0, 1 gives
    // 1. A new stub in each round starts its count afresh, and its port is written to the settings
    // again.
    for (const int check : {0, 1}) {
        FtpStub stub(script);
        {
            // The inner block destroys this object before the check runs, which writes the values
            // out for the check to read.
            QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
            machine.setValue("Settings/VersionServerAddress", "127.0.0.1");
            machine.setValue("Settings/VersionServerPort", QString::number(stub.port()));
        }
        g_bCheckNewVersion = check;
        CheckForNewVersion("3.1.4.100");
        EXPECT_EQ(stub.accepted(), check);
    }
    // The flag is global, so it is set to 1 again for tests that run later in this process.
    g_bCheckNewVersion = 1;
}

TEST(VersionCheck, LinkHtml) {
    const QString title = QStringLiteral("New Flowmill Voridazo edition link");
    EXPECT_TRUE(NewVersionLinkHtml("https://host/x", title).contains("<a href=\"https://host/x\">"));
    // The third link has an https scheme but carries a quote and a tag. In all three cases no
    // anchor may appear, while the link still has to be readable as escaped text.
    for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "https://h/\"><script>x</script>"}) {
        const QString html = NewVersionLinkHtml(QString::fromLatin1(link), title);
        EXPECT_FALSE(html.contains("<a ")) << link;
        EXPECT_FALSE(html.contains("<script>")) << link;
        EXPECT_TRUE(html.contains(QString::fromLatin1(link).toHtmlEscaped())) << link;
    }
}

TEST(VersionCheck, TickedBoxAndOkStopChecking) {
    for (const bool ticked : {false, true}) {
        CNewVersionUI dialog;
        dialog.setHtmlText(NewVersionLinkHtml("https://host/x", "t"));
        dialog.show();
        EXPECT_TRUE(dialog.linkLabel()->windowText().contains("https://host/x"));
        EXPECT_FALSE(dialog.checkBox()->isChecked());
        dialog.checkBox()->setChecked(ticked);
        // A QCheckBox is not a QPushButton, so this lookup cannot return the box. The click
        // follows the tick because keepChecking() is expected to reflect the box as it stood then.
        dialog.findChild<QPushButton*>()->click();
        EXPECT_EQ(dialog.keepChecking(), !ticked);
    }
}
