/*
 * Fetches a versions file from a stub FTP server that follows a script, and checks the returned
 * text or the text of the exception. A test fills the script first, starts the stub with it and
 * then calls fetch or fetchError, which connect to the stub's port with short deadlines. The later
 * tests check the trace output and the parsing of a passive-mode reply and of host and port.
 */
#include "FtpStub.h"
#include "TempEnv.h"
#include "common/Trace.h"
#include "services/FtpClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using fttest::FtpScript;
using fttest::FtpStub;

namespace {

// The trace test searches for this password, so it must be a text that would not turn up in a
// trace by chance.
const FtpCredentials kLogin{"guest", "s3cr3t"};

// Half a second for a reply keeps the test with the silent server short.
FtpDeadlines shortDeadlines() {
    FtpDeadlines d;
    d.reply = std::chrono::milliseconds(500);
    d.data = std::chrono::milliseconds(2000);
    return d;
}

std::string fetch(FtpStub& stub) {
    return FetchVersionsFile("127.0.0.1", std::to_string(stub.port()), kLogin, shortDeadlines());
}

// Turns the outcome into one string, so that a table can hold success and failure side by side;
// the fetched text itself is dropped.
std::string fetchError(FtpStub& stub) {
    try {
        fetch(stub);
    } catch (const FTPException& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

TEST(FtpClient, FetchesTheFileAfterLoginAndPasv) {
    FtpScript script;
    script.pieces = {"{\"software\":[]}"};
    FtpStub stub(script);
    EXPECT_EQ(fetch(stub), "{\"software\":[]}");
    // The order counts: PASV has to come before RETR because its reply tells where to open the
    // data connection.
    const std::vector<std::string> expected{"USER guest", "PASS s3cr3t", "PASV", "RETR versions.json"};
    EXPECT_EQ(stub.commands(), expected);
}

TEST(FtpClient, FileSentInPiecesArrivesWhole) {
    FtpScript script;
    script.pieces = {"{\"soft", "ware\":", "[1,2]}"};
    FtpStub stub(script);
    EXPECT_EQ(fetch(stub), "{\"software\":[1,2]}");
}

TEST(FtpClient, FileLongerThanTheLimitIsCut) {
    FtpScript script;
    script.pieces = {std::string(5000, 'a'), std::string(5000, 'b')};
    FtpStub stub(script);
    const std::string text = fetch(stub);
    // Of the 10000 bytes sent, the first 8192 are kept: all 5000 of "a" and 3192 of "b". The cut
    // raises no exception.
    ASSERT_EQ(text.size(), 8192u);
    EXPECT_EQ(text.substr(0, 5000), std::string(5000, 'a'));
}

TEST(FtpClient, DataGoesToTheControlPeerNotToTheHostPasvNames) {
    FtpScript script;
    // The reply names a host other than the stub's. The data can arrive only if the client takes
    // just the port from it and connects to the address it already talks to.
    script.pasvHost = "10,255,255,1";
    script.pieces = {"data"};
    FtpStub stub(script);
    EXPECT_EQ(fetch(stub), "data");
}

TEST(FtpClient, MissingFileIsEmpty) {
    FtpScript script;
    script.fileMissing = true;
    FtpStub stub(script);
    // A file the server does not have gives an empty string and no exception, so callers cannot
    // tell it from an empty file.
    EXPECT_EQ(fetch(stub), "");
}

TEST(FtpClient, Greeting421IsTheMessage) {
    FtpScript script;
    script.greeting = "421 Too many users";
    FtpStub stub(script);
    // The message is the server's line as received, with only the line feed taken off, which is
    // why the carriage return is still there.
    EXPECT_EQ(fetchError(stub), "421 Too many users\r");
}

// Reply lines are bounded: one at the bound is read, a longer one is a read error.
TEST(FtpClient, OverlongReplyLineIsAReadError) {
    const struct {
        std::size_t textBytes;
        const char* error;
    } cases[] = {{8190 - 4, "(no exception)"}, {8191 - 4, "Error reading line"}, {1 << 20, "Error reading line"}};
    for (const auto& c : cases) {
        FtpScript script;
        script.greeting = "220 " + std::string(c.textBytes, 'x');
        FtpStub stub(script);
        EXPECT_EQ(fetchError(stub), c.error) << c.textBytes;
    }
}

TEST(FtpClient, SilentServerFailsAtTheDeadline) {
    FtpScript script;
    script.silent = true;
    FtpStub stub(script);
    // Running out of time gives the same text as an overlong line, so the message does not tell
    // the two apart.
    EXPECT_EQ(fetchError(stub), "Error reading line");
}

TEST(FtpClient, UnreachableDataPortFails) {
    FtpScript script;
    // Login and PASV still work; only the data connection fails, with the same text as a failed
    // first connection.
    script.dataListening = false;
    FtpStub stub(script);
    EXPECT_EQ(fetchError(stub), "Error connecting to host");
}

TEST(FtpClient, NobodyListeningFailsToConnect) {
    const std::uint16_t port = 1;  // privileged and unused on a test machine
    try {
        FetchVersionsFile("127.0.0.1", std::to_string(port), kLogin, shortDeadlines());
        FAIL() << "no exception";
    } catch (const FTPException& e) {
        EXPECT_STREQ(e.what(), "Error connecting to host");
    }
}

TEST(FtpClient, PasswordNeverReachesTheTrace) {
    fmtest::TempEnv env;
    TraceWriter& trace = FlowmillTrace();
    // The writer is shared by the whole process, so its mask is kept here and put back for the
    // tests that follow.
    const std::int32_t oldMask = trace.mask();
    trace.setMask(0x10003);
    ASSERT_TRUE(trace.openFile(env.file("trace.txt")));
    {
        FtpStub stub(FtpScript{});
        fetch(stub);
    }
    // Closing comes before reading, so that everything written is in the file.
    trace.closeFile();
    trace.setMask(oldMask);
    std::ifstream in(env.file("trace.txt"));
    std::stringstream text;
    text << in.rdbuf();
    // Shows that the PASS command was traced at all; without this, the next check would also pass
    // on an empty trace.
    EXPECT_NE(text.str().find("PASS ****"), std::string::npos);
    EXPECT_EQ(text.str().find("s3cr3t"), std::string::npos);
}

TEST(FtpClient, ParsePasvReply) {
    const PasvEndpoint e = parsePasvReply("227 Entering Passive Mode (192,168,1,20,19,137).");
    EXPECT_EQ(e.host, "192.168.1.20");
    // The last two numbers are the high and low byte of the port: 19 x 256 + 137 = 5001.
    EXPECT_EQ(e.port, "5001");
    // The bad replies are a number above 255 in the address and in the port, five numbers instead
    // of six, no parentheses, a letter, a minus sign and an unclosed parenthesis.
    for (const char* bad : {"227 (192,168,1,256,19,137)", "227 (192,168,1,20,19,1370)", "227 (1,2,3,4,5)",
                            "227 no parentheses", "227 (1,2,x,4,5,6)", "227 (1,2,3,4,5,-6)", "227 (1,2,3,4,5,6"}) {
        EXPECT_THROW(parsePasvReply(bad), FTPException) << bad;
    }
}

TEST(FtpClient, ValidateFtpEndpoint) {
    struct Case {
        const char* host;
        const char* port;
        const char* error;  // nullptr: accepted
    };
    // Dots and hyphens are accepted in a host; an underscore, a space or an empty name is not. A
    // port needs at least one character and digits only.
    const Case cases[] = {
        {"ftp.example-1.org", "21", nullptr}, {"127.0.0.1", "21", nullptr},
        {"ftp_host", "21", "Hostname is invalid!"}, {"", "21", "Hostname is invalid!"},
        {"host name", "21", "Hostname is invalid!"}, {"host", "2a", "Port must be a number!"},
        {"host", "", "Port must be a number!"},
    };
    for (const Case& c : cases) {
        try {
            ValidateFtpEndpoint(c.host, c.port);
            // Reached only when nothing was thrown, so a case that expects an error fails here.
            EXPECT_EQ(c.error, nullptr) << c.host << ":" << c.port;
        } catch (const FTPException& e) {
            ASSERT_NE(c.error, nullptr) << c.host << ":" << c.port;
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}
