// A scripted FTP server on 127.0.0.1 for the version-check tests: one session, then it ends.
#pragma once
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace fttest {

struct FtpScript {
    std::string greeting = "220 ready";
    bool silent = false;                      // accepts, then never answers
    std::string pasvHost = "127,0,0,1";       // the host the PASV reply names
    bool dataListening = true;                // false: the PASV port has nobody behind it
    bool fileMissing = false;                 // RETR answered 550
    std::vector<std::string> pieces{"{}"};    // the file, sent in these pieces
};

class FtpStub {
public:
    explicit FtpStub(FtpScript script);
    ~FtpStub();
    FtpStub(const FtpStub&) = delete;
    FtpStub& operator=(const FtpStub&) = delete;

    std::uint16_t port() const { return m_port; }
    // The command lines received (without line ends); waits for the session to end.
    std::vector<std::string> commands();
    // Ends the session; how many connections reached the control port.
    int accepted();

private:
    void serve();

    FtpScript m_script;
    int m_listenFd = -1;
    int m_stopPipe[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::vector<std::string> m_commands;
    int m_accepted = 0;
    std::thread m_thread;
};

}  // namespace fttest
