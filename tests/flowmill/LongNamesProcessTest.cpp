// Names that fill their fields, through the real FlowmillV2 driven as the automation tool drives
// it: a 255-byte name of a command is the whole name, never the shorter one of its first bytes,
// and a context whose export name fills all of its 260 bytes names no file at all.
#include "InstanceRun.h"
#include "automation/AutomationClient.h"
#include "automation/AutomationCodes.h"
#include "core/Context.h"
#include "core/ContextFile.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path of exactly `bytes` bytes under `root` whose last part ends with `fill`; the folders it
// needs (parts of 200 bytes, a part may take at most 255) are made.
std::string pathOfLength(const std::string& root, std::size_t bytes, char fill) {
    std::string path = root;
    while (bytes - path.size() > 256) {
        path += '/' + std::string(200, 'd');
        ::mkdir(path.c_str(), 0700);
    }
    return path + '/' + std::string(bytes - path.size() - 2, 'n') + fill;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

AutomationCommand commandOf(AutomationCommandCode code) {
    AutomationCommand c;
    std::memset(&c, 0, sizeof c);
    c.code = static_cast<std::int32_t>(code);
    return c;
}

// All bytes of `name` in `field`, without a terminator when it fills it.
template <std::size_t N>
void fill(char (&field)[N], const std::string& name) {
    ASSERT_LE(name.size(), N);
    std::memcpy(field, name.data(), name.size());
}

struct FullNameCase {
    const char* name;
    AutomationCommandCode code;
    bool sender;
};

class FullNames : public fmtest::TempEnvTest {
protected:
    std::int32_t send(AutomationClient& client, const AutomationCommand& c, bool sender, std::string& message) {
        AutomationResult r;
        std::memset(&r, 0, sizeof r);
        const RpcCallResult call = sender ? client.ExecuteSenderCommand(c, r) : client.ExecuteReceiverCommand(c, r);
        EXPECT_TRUE(call.ok());
        message.assign(r.message, strnlen(r.message, sizeof r.message));
        return call.value;
    }
};

TEST_F(FullNames, AreTheWholeNameOnTheWayInAndInAContext) {
    const std::string root = m_env.path();
    // A context file exists only under the 254-byte neighbour of the 255-byte name.
    ::mkdir((root + "/ctx").c_str(), 0700);
    const std::string context = pathOfLength(root + "/ctx", 255, 'x');
    ASSERT_TRUE(exists(context.substr(0, context.rfind('/'))));
    std::string error;
    ASSERT_TRUE(SaveContextFile(context.substr(0, 254), MakeDefaultContext(), error)) << error;
    // Export names: 255 bytes for Register Statistics; a context whose sender export name fills
    // its 260 bytes without an end.
    ::mkdir((root + "/exp").c_str(), 0700);
    const std::string exportSender = pathOfLength(root + "/exp", 255, 's');
    const std::string exportReceiver = exportSender.substr(0, 254) + 'r';
    ::mkdir((root + "/full").c_str(), 0700);
    const std::string fullName = pathOfLength(root + "/full", 260, 'f');
    ContextBlock full = MakeDefaultContext();
    ExportSettings& e = full.senderExport;
    e.defined = e.anyConnection = e.anyStatistic = 1;
    e.connection[0] = e.statistic[0] = 1;
    e.maxSizeMB = 10;
    std::memcpy(e.fileName, fullName.data(), sizeof e.fileName);
    const std::string fullContext = root + "/full.Ctx";
    ASSERT_TRUE(SaveContextFile(fullContext, full, error)) << error;

    const QString home = QString::fromStdString(root + "/home");
    fmtest::Instance program(home, QString::fromStdString(fmtest::ownPresenceName("fullnames")));
    ASSERT_TRUE(program.start());
    AutomationClient client(FlowmillTrace(), program.port());
    ASSERT_TRUE(client.BindRPC(1));
    ASSERT_EQ(client.PrepareFMV2ForExecution(1, 0).value, 0);
    std::string stopped;
    send(client, commandOf(R_STOP_RECEIVER), false, stopped);  // "-R" started it

    // Load Context: the 255-byte file is missing, its 254-byte neighbour is not loaded instead.
    for (const FullNameCase& c : {FullNameCase{"sender load", S_LOAD_CONTEXT, true},
                                  FullNameCase{"receiver load", R_LOAD_CONTEXT, false}}) {
        AutomationCommand load = commandOf(c.code);
        fill(load.params.loadContext.path, context);
        std::string message;
        EXPECT_EQ(send(client, load, c.sender, message), c.sender ? 4 : 5) << c.name;
        EXPECT_FALSE(message.empty()) << c.name;
    }
    // Register Statistics: the file created is the one of all 255 bytes.
    for (const auto& [c, file] : {std::pair{FullNameCase{"sender export", S_REGISTER_STATISTICS, true}, exportSender},
                                  std::pair{FullNameCase{"receiver export", R_REGISTER_STATISTICS, false}, exportReceiver}}) {
        AutomationCommand reg = commandOf(c.code);
        RegisterStatisticsParams& p = reg.params.registerStatistics;
        p.statistic[0] = p.connection[0] = 1;
        p.maxSizeMB = 10;
        fill(p.file, file);
        std::string message;
        EXPECT_EQ(send(client, reg, c.sender, message), 0) << c.name << ": " << message;
        EXPECT_TRUE(exists(file)) << c.name;
    }
    EXPECT_FALSE(exists(exportSender.substr(0, 254))) << "the neighbour of the sender's name";

    // The context with the unended export name loads; its export then opens no file.
    AutomationCommand load = commandOf(S_LOAD_CONTEXT);
    fill(load.params.loadContext.path, fullContext);
    std::string message;
    EXPECT_EQ(send(client, load, true, message), 0) << message;
    const std::int32_t enabled = send(client, commandOf(S_ENABLE_STATISTICS_EXPORT), true, message);
    EXPECT_EQ(enabled, 16) << message;
    send(client, commandOf(S_DISABLE_STATISTICS_EXPORT), true, message);
    EXPECT_FALSE(exists(fullName.substr(0, 259))) << "the name of the first 259 bytes";
    EXPECT_TRUE(program.traced("sender export file name fills its 260 bytes"));
    client.PrepareFMV2ForExecution(0, 1);
}

}  // namespace
