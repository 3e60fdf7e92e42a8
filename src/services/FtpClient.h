// The minimal FTP client of the new-version check: USER, PASS, PASV and RETR of one small file.
// Every failure is an FTPException. Blocks the calling thread; every wait has a deadline.
#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/streambuf.hpp>

#include <chrono>
#include <exception>
#include <string>

class FTPException : public std::exception {
public:
    // Also writes "FTPException: <message>" to the standard output.
    explicit FTPException(std::string message);
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// Login of the version server.
struct FtpCredentials {
    std::string login;
    std::string password;
};

// Deadlines of one exchange: the connect and each reply; the data of RETR.
struct FtpDeadlines {
    std::chrono::milliseconds reply{10000};
    std::chrono::milliseconds data{5000};
};

// The data connection named by a PASV reply.
struct PasvEndpoint {
    std::string host;
    std::string port;
};

// Throws "Port must be a number!" or "Hostname is invalid!".
void ValidateFtpEndpoint(const std::string& host, const std::string& port);

// The six numbers in parentheses of a PASV reply; throws when one is missing or outside 0-255.
PasvEndpoint parsePasvReply(const std::string& reply);

// One TCP connection with a line-oriented read; each operation ends by its deadline.
class TCPConnection {
public:
    explicit TCPConnection(std::chrono::milliseconds deadline) : m_deadline(deadline) {}
    ~TCPConnection() { close(); }
    TCPConnection(const TCPConnection&) = delete;
    TCPConnection& operator=(const TCPConnection&) = delete;

    void connect(const std::string& host, const std::string& port);
    // One line up to its line feed (the carriage return stays at its end); at most
    // kMaxLineBytes.
    std::string readLine();
    void writeLine(const std::string& text);
    // Reads until the peer closes, at most `limit` bytes, within `deadline`; false when the
    // deadline passed first or the read failed.
    bool readToEnd(std::size_t limit, std::chrono::milliseconds deadline, std::string& data);
    void close();

    // The address the socket is connected to (empty when not connected).
    std::string peerAddress() const;

private:
    // Runs the queued operation; false (and the socket closed) when `deadline` passed first.
    bool runFor(std::chrono::milliseconds deadline);

    std::chrono::milliseconds m_deadline;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket{m_io};
    // The longest reply line with its line end; a longer one is a read error, so a server that
    // never ends its line cannot grow the program.
    static constexpr std::size_t kMaxLineBytes = 8192;
    // Bytes read past the last line belong to the next reply.
    boost::asio::streambuf m_buffer{kMaxLineBytes};
};

class FTPClient {
public:
    explicit FTPClient(FtpDeadlines deadlines = {});

    void connect(const std::string& host, const std::string& port);
    void login(const std::string& user, const std::string& password);
    std::string pasv();
    // The file's text; empty when the server answers 550 or the data did not arrive in time.
    std::string getFile(const std::string& name, const std::string& pasvReply);

    const std::string& lastReply() const { return m_lastReply; }

private:
    void sendAndReceiveCommands(const std::string& command);
    std::string receiveAndVerifyResponseFromControlConnection();

    FtpDeadlines m_deadlines;
    std::string m_lastReply;
    TCPConnection m_control;
};

// Fetches "versions.json" from host:port.
std::string FetchVersionsFile(const std::string& host, const std::string& port,
                              const FtpCredentials& credentials, FtpDeadlines deadlines = {});
