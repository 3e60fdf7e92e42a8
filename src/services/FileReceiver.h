// The serving side of the file transfer: FileReceivingThread listens on the file-transfer port
// (IPv4, and IPv6 on the same port), reads the requests of several calls at once (each has T to
// send its request whole), and sends each requested file from the served folder one call at a
// time. The thread is owned by FileReceiver, which joins it.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// What one run of the serving thread uses, taken when it starts.
struct ServeSettings {
    std::uint16_t port = 2500;
    std::int32_t receiveBuffer = 65535;   // SO_RCVBUF of the listeners
    std::int32_t sendBuffer = 65535;      // SO_SNDBUF of the listeners
    std::string root;                     // the served folder
    bool quietPortInUse = false;          // no message 144 (command-line option or multiple instances)
};

// The settings of g_Context, theApp and the profile. GUI thread.
ServeSettings ReadServeSettings();

// The thread procedure: sets Listening, serves until g_bFileReceiverStop is seen or set-up
// fails, and ends with the state Stopped. A transfer in progress sees the request between
// blocks and within every wait.
void FileReceivingThread(const ServeSettings& settings);

class FileReceiver {
public:
    FileReceiver() = default;
    ~FileReceiver();
    FileReceiver(const FileReceiver&) = delete;
    FileReceiver& operator=(const FileReceiver&) = delete;

    // The starter: when the state is Stopped, clears the stop request, sets Starting and starts
    // the thread; otherwise does nothing. False when nothing was started. Any thread.
    bool Start(const ServeSettings& settings);
    // Asks the thread to stop and joins it (shut-down); a transfer in progress ends at once.
    void StopAndJoin();
    // The port of the last start. Any thread.
    std::uint16_t port() const { return m_port.load(); }

private:
    std::mutex m_lock;
    std::atomic<std::uint16_t> m_port{0};
    std::jthread m_thread;   // joined before a new start and in the destructor
};

// The program's one serving side.
FileReceiver& TheFileReceiver();
