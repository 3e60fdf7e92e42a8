// Loopback helpers of the file-transfer tests: a plain blocking client, files of random bytes,
// and bounded waits that keep the Qt event loop turning.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fttest {

// Connects to `address` ("127.0.0.1" or "::1") on `port`; -1 on failure. Blocking socket with a
// 10 s receive time-out.
int connectTo(const std::string& address, std::uint16_t port);
// Sends all bytes; false on failure.
bool sendAll(int fd, const void* data, std::size_t len);
// Reads until the peer closes, at most `limit` bytes or 10 s. `closed` tells whether the end was
// an orderly close.
std::vector<std::uint8_t> readUntilClose(int fd, std::size_t limit, bool* closed = nullptr);
// Reads exactly `len` bytes (fewer when the peer closes first).
std::vector<std::uint8_t> readExactly(int fd, std::size_t len);

// A request of the wire for `path`.
std::vector<std::uint8_t> request(const std::string& path);

// `size` pseudo-random bytes (fixed seed) and a file holding them.
std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed = 7);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::string& path);
bool fileExists(const std::string& path);
// Names in `dir` that start with `prefix`.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix);

// Processes Qt events until `done` holds or `ms` passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int ms = 20000);

// True when an IPv6 loopback socket can be bound here.
bool haveIPv6Loopback();

}  // namespace fttest

#include "services/FileDownload.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace fttest {

// A download view that records what the thread reports (on the download thread).
class RecordingView : public DownloadView {
public:
    void SetStopEnabled(bool enabled) override {
        std::lock_guard lock(m_lock);
        stopStates.push_back(enabled);
    }
    void SetProgress(int percent) override {
        {
            std::lock_guard lock(m_lock);
            progress.push_back(percent);
        }
        if (onProgress) onProgress(percent);
    }
    void Finish(bool isDone, std::vector<PendingMessage> shown) override {
        std::lock_guard lock(m_lock);
        done = isDone;
        messages = std::move(shown);
        ++finishCalls;
    }
    int finishCount() const {
        std::lock_guard lock(m_lock);
        return finishCalls;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.text);
        return out;
    }

    std::function<void(int)> onProgress;
    std::vector<bool> stopStates;
    std::vector<int> progress;
    std::vector<PendingMessage> messages;
    bool done = false;
    int finishCalls = 0;

private:
    mutable std::mutex m_lock;
};

// Runs FileDownloadThread for `job` to its end (g_bDownloadAbort cleared first).
void runDownload(const DownloadJob& job, RecordingView& view);

}  // namespace fttest

namespace fttest {

// A scripted serving side on 127.0.0.1: accepts one call within 20 s, reads the 261-byte
// request and hands the connection to the script; joined by the destructor.
class FakeServer {
public:
    using Script = std::function<void(int fd, const std::vector<std::uint8_t>& request)>;
    explicit FakeServer(Script script);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::uint16_t port() const { return m_port; }
    bool ok() const { return m_ok; }
    // Waits until the script has run (what it recorded may be read then). Once.
    void finish() {
        if (m_thread.joinable()) m_thread.join();
    }
    std::vector<std::uint8_t> request;   // as received (read after finish())

private:
    void serve();

    Script m_script;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    bool m_ok = false;
    std::thread m_thread;
};

}  // namespace fttest
