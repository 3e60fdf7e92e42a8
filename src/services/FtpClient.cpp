/*
 * Downloads one small text file over passive FTP and reports failures as FTPException.
 * FetchVersionsFile drives the exchange: it checks the endpoint, connects, logs in, asks for a
 * passive port and fetches the file. Commands and replies alternate strictly on the control
 * connection, so a reply read too few or too many would pair later commands with the wrong
 * answers. The file's bytes come over a second, short-lived TCPConnection. Each socket operation
 * is started asynchronously and then driven to its end by runFor, which gives blocking calls with
 * a time limit.
 */
#include "services/FtpClient.h"

#include "common/Trace.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/lexical_cast.hpp>

#include <cstdio>
#include <regex>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr const char* kVersionsFile = "versions.json";
// Most bytes taken from the data connection. A longer file is cut here and still counts as
// received.
constexpr std::size_t kDataLimit = 8192;

}  // namespace

FTPException::FTPException(std::string message) : m_message(std::move(message)) {
    // Printing happens only in this constructor, so rethrowing a caught exception with a bare
    // throw doesn't print it a second time. The flush makes the line visible at once even when the
    // output is buffered.
    std::printf("FTPException: %s\n", m_message.c_str());
    std::fflush(stdout);
}

void ValidateFtpEndpoint(const std::string& host, const std::string& port) {
    try {
        // The converted value is dropped; the cast only tests that the whole text is an integer.
        // "21" passes, while "21x", "21 " and an empty port throw.
        boost::lexical_cast<int>(port);
    } catch (const boost::bad_lexical_cast&) {
        throw FTPException("Port must be a number!");
    }
    // Compiled once, on the first call that gets this far. regex_match must cover the whole host,
    // so an empty name or one with a blank, slash or colon is refused.
    static const std::regex hostPattern("[A-Za-z0-9\\-\\.]+");
    if (!std::regex_match(host, hostPattern)) throw FTPException("Hostname is invalid!");
}

// Finds the numbers by the parentheses alone and ignores the reply code. A refusal without
// parentheses therefore ends as an invalid reply too.
PasvEndpoint parsePasvReply(const std::string& reply) {
    const std::size_t open = reply.find('(');
    // Without an opening parenthesis, close takes the same npos, so one test covers both missing
    // characters.
    const std::size_t close = open == std::string::npos ? open : reply.find(')', open);
    if (close == std::string::npos) throw FTPException("Invalid PASV reply");
    const std::string inside = reply.substr(open + 1, close - open - 1);
    int numbers[6];
    std::size_t start = 0;
    for (int i = 0; i < 6; ++i) {
        // The sixth field runs to the end of the text instead of to a comma. A seventh number
        // would leave a comma inside that field, and the digit check below then refuses it.
        const std::size_t comma = i < 5 ? inside.find(',', start) : inside.size();
        if (comma == std::string::npos) throw FTPException("Invalid PASV reply");
        const std::string field = inside.substr(start, comma - start);
        // A host or port byte out of range would name some other machine or port.
        if (field.empty() || field.size() > 3 ||
            field.find_first_not_of("0123456789") != std::string::npos)
            throw FTPException("Invalid PASV reply");
        // At most three digits get here, so stoi can neither fail nor overflow.
        numbers[i] = std::stoi(field);
        if (numbers[i] > 255) throw FTPException("Invalid PASV reply");
        start = comma + 1;
    }
    PasvEndpoint endpoint;
    endpoint.host = std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
                    std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
    endpoint.port = std::to_string(numbers[4] * 256 + numbers[5]);
    return endpoint;
}

// Expects one operation to be queued already. The context stops by itself when that operation's
// handler has run, so stopped() tells completion from a passed deadline.
bool TCPConnection::runFor(std::chrono::milliseconds deadline) {
    // A context that ran out of work stays stopped, and without the restart the next run would
    // return at once without doing anything.
    m_io.restart();
    m_io.run_for(deadline);
    if (m_io.stopped()) return true;
    // Deadline: close the socket so the pending operation completes with an error.
    boost::system::error_code ignored;
    m_socket.close(ignored);
    m_io.restart();
    // The handlers write to local variables of the calling method by reference. This second run
    // lets the aborted handler finish before the caller returns and those variables are gone.
    m_io.run();
    return false;
}

// Resolves the name, then tries the resulting addresses in turn. Each of the two steps has the
// full deadline, so a connect may take up to twice m_deadline before it fails.
void TCPConnection::connect(const std::string& host, const std::string& port) {
    // Stays in place if no handler reports a result, so silence counts as a failure.
    boost::system::error_code error = asio::error::timed_out;
    tcp::resolver resolver(m_io);
    tcp::resolver::results_type endpoints;
    bool resolved = false;
    resolver.async_resolve(host, port, tcp::resolver::address_configured,
                           [&](const boost::system::error_code& e, tcp::resolver::results_type r) {
                               error = e;
                               endpoints = std::move(r);
                               resolved = true;
                           });
    if (!runFor(m_deadline) || !resolved || error) {
        resolver.cancel();
        throw FTPException("Error connecting to host");
    }
    // Clears the success left by the resolve step before the same variable is used for the
    // connect.
    error = asio::error::timed_out;
    asio::async_connect(m_socket, endpoints,
                        [&](const boost::system::error_code& e, const tcp::endpoint&) { error = e; });
    if (!runFor(m_deadline) || error) throw FTPException("Error connecting to host");
    FlowmillTrace().write(TraceLevel::Automation, "connected to %s:%s", host.c_str(), port.c_str());
}

std::string TCPConnection::readLine() {
    boost::system::error_code error = asio::error::timed_out;
    std::size_t length = 0;
    asio::async_read_until(m_socket, m_buffer, "\r\n",
                           [&](const boost::system::error_code& e, std::size_t n) {
                               error = e;
                               length = n;
                           });
    if (!runFor(m_deadline) || error) throw FTPException("Error reading line");
    // length counts through the line feed, and the minus one drops just that byte: "220 ok" with
    // its line end is 8 bytes and yields 7, the last being the carriage return.
    std::string line(asio::buffers_begin(m_buffer.data()),
                     asio::buffers_begin(m_buffer.data()) + static_cast<std::ptrdiff_t>(length) - 1);
    // Removes the line together with its line feed and no more, since the read may have fetched
    // bytes beyond it.
    m_buffer.consume(length);
    FlowmillTrace().write(TraceLevel::Automation, "read %d bytes", static_cast<int>(line.size()));
    return line;
}

void TCPConnection::writeLine(const std::string& text) {
    boost::system::error_code error = asio::error::timed_out;
    // asio::buffer only refers to the text. That is enough because runFor doesn't return before
    // the write has ended.
    asio::async_write(m_socket, asio::buffer(text),
                      [&](const boost::system::error_code& e, std::size_t) { error = e; });
    if (!runFor(m_deadline) || error) throw FTPException("Error writing line");
}

bool TCPConnection::readToEnd(std::size_t limit, std::chrono::milliseconds deadline,
                              std::string& data) {
    // The read writes straight into this string's memory, so it gets its full size first and must
    // not be resized until runFor has returned.
    data.assign(limit, '\0');
    boost::system::error_code error = asio::error::timed_out;
    std::size_t length = 0;
    asio::async_read(m_socket, asio::buffer(data), [&](const boost::system::error_code& e, std::size_t n) {
        error = e;
        length = n;
    });
    const bool inTime = runFor(deadline);
    // Cut to what arrived, also after a failure, so data may hold a partial file when the result
    // is false.
    data.resize(length);
    // The end of the file is the peer closing; a file that fills the limit is cut there.
    return inTime && (!error || error == asio::error::eof);
}

// May run more than once, for example from the destructor after runFor has closed the socket. The
// error_code overloads keep a closed or never opened socket from throwing.
void TCPConnection::close() {
    boost::system::error_code ignored;
    m_socket.shutdown(tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

std::string TCPConnection::peerAddress() const {
    boost::system::error_code error;
    const tcp::endpoint peer = m_socket.remote_endpoint(error);
    return error ? std::string() : peer.address().to_string();
}

// The control connection uses the reply deadline for connecting and for each line read or written.
FTPClient::FTPClient(FtpDeadlines deadlines) : m_deadlines(deadlines), m_control(deadlines.reply) {}

std::string FTPClient::receiveAndVerifyResponseFromControlConnection() {
    std::string line = m_control.readLine();
    FlowmillTrace().write(TraceLevel::Automation, "receiveAndVerifyResponseFromControlConnection: '%s'",
                          line.c_str());
    // Compares only the start of the line. 421 means the server is closing the control connection,
    // so nothing further can be asked; other codes go back to the caller as text.
    if (line.rfind("421", 0) == 0) throw FTPException(line);
    return line;
}

void FTPClient::sendAndReceiveCommands(const std::string& command) {
    // The password never reaches the trace file.
    const std::string shown = command.rfind("PASS ", 0) == 0 ? std::string("PASS ****") : command;
    FlowmillTrace().write(TraceLevel::Automation, "sendAndReceiveCommands: '%s'", shown.c_str());
    std::string line = command;
    // Accepts commands with or without their line end, as getFile passes RETR already terminated.
    if (line.find("\r\n") == std::string::npos) line += "\r\n";
    m_control.writeLine(line);
    m_lastReply = receiveAndVerifyResponseFromControlConnection();
}

void FTPClient::connect(const std::string& host, const std::string& port) {
    m_control.connect(host, port);
    // The server speaks first. Its greeting must be read here, or it would be taken for the answer
    // to USER.
    m_lastReply = receiveAndVerifyResponseFromControlConnection();
}

void FTPClient::login(const std::string& user, const std::string& password) {
    sendAndReceiveCommands("USER " + user);
    sendAndReceiveCommands("PASS " + password);
}

std::string FTPClient::pasv() {
    sendAndReceiveCommands("PASV");
    return m_lastReply;
}

std::string FTPClient::getFile(const std::string& name, const std::string& pasvReply) {
    TraceWriter& trace = FlowmillTrace();
    trace.write(TraceLevel::Automation, "analysing PASV info... '%s'", pasvReply.c_str());
    PasvEndpoint endpoint;
    try {
        endpoint = parsePasvReply(pasvReply);
    } catch (const FTPException&) {
        trace.write(TraceLevel::General, "PASV reply refused: '%s'", pasvReply.c_str());
        throw;
    }
    trace.write(TraceLevel::Automation, "PASV info: %s:%s", endpoint.host.c_str(), endpoint.port.c_str());
    // The data connection goes to the server we logged in to, whatever host the reply names.
    const std::string dataHost = m_control.peerAddress();
    trace.write(TraceLevel::Automation, "getFileThread: %s:%s", dataHost.c_str(), endpoint.port.c_str());
    TCPConnection data(m_deadlines.reply);
    // The data connection is opened before RETR is sent, because in passive mode the server waits
    // for the client to connect to the announced port.
    data.connect(dataHost, endpoint.port);

    const std::string command = "RETR " + name + "\r\n";
    trace.write(TraceLevel::Automation, "get file... '%s'", name.c_str());
    sendAndReceiveCommands(command);
    // No data follows a 550, so returning here avoids waiting for the data deadline. The data
    // connection closes as it goes out of scope.
    if (m_lastReply.rfind("550", 0) == 0) return std::string();

    trace.write(TraceLevel::Automation, "starting data timer");
    std::string result;
    if (data.readToEnd(kDataLimit, m_deadlines.data, result)) {
        trace.write(TraceLevel::Automation, "getFileThread- received %d bytes", static_cast<int>(result.size()));
        trace.write(TraceLevel::Automation, "data received");
    } else {
        trace.write(TraceLevel::Automation, "NO data received");
        // Drops a partial file, so the caller gets either received data or an empty string.
        result.clear();
    }
    trace.write(TraceLevel::Automation, "getfile has %d bytes long", static_cast<int>(result.size()));
    return result;
}

// The client is local, so the control connection is closed on return and on every exception. An
// empty result means that the file was refused, had no content or didn't arrive in time.
std::string FetchVersionsFile(const std::string& host, const std::string& port,
                              const FtpCredentials& credentials, FtpDeadlines deadlines) {
    TraceWriter& trace = FlowmillTrace();
    try {
        ValidateFtpEndpoint(host, port);
        FTPClient client(deadlines);
        trace.write(TraceLevel::Automation, "connecting...");
        client.connect(host, port);
        trace.write(TraceLevel::Automation, "login...");
        client.login(credentials.login, credentials.password);
        trace.write(TraceLevel::Automation, "moving PASV to get data...");
        const std::string reply = client.pasv();
        return client.getFile(kVersionsFile, reply);
    } catch (const FTPException&) {
        // Passed on unchanged. The handler below would otherwise wrap it in a new FTPException and
        // print the message again.
        throw;
    } catch (const std::exception& e) {
        // Turns library errors, such as a failed allocation, into the one type that callers have
        // to catch.
        throw FTPException(e.what());
    }
}
