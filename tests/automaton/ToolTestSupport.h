// Fakes of the automation tool's start-up tests: a recording ToolHost and a settings writer.
#pragma once
#include "automaton/ToolHost.h"
#include "platform/SettingsStore.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tooltest {

// Keeps what the app asks of its host, so that tests can check it afterwards. Texts are guarded by
// a mutex and counters are atomic, because calls may come from another thread while the test
// reads. The app is given a pointer to it, so declare the host before the app: it is then
// destroyed after it.
class RecordingHost : public reruzoziz::ToolHost {
public:
    void showError(const std::string& text) override {
        std::lock_guard<std::mutex> g(m_lock);
        errors.push_back(text);
    }
    void showAccessRightsMessage(const std::string& text) override {
        std::lock_guard<std::mutex> g(m_lock);
        accessRights.push_back(text);
    }
    bool createMainFrame() override {
        ++framesCreated;
        return frameOk;
    }
    void postLaunchRequested() override { ++launchRequests; }
    void closeRequested() override { ++closeRequests; }
    void raiseRequested() override { ++raiseRequests; }

    // Returns a copy made under the lock, so the caller can look through it while further errors
    // arrive.
    std::vector<std::string> errorsSeen() {
        std::lock_guard<std::mutex> g(m_lock);
        return errors;
    }
    std::size_t accessRightsCount() {
        std::lock_guard<std::mutex> g(m_lock);
        return accessRights.size();
    }

    // Set to false, it makes createMainFrame report failure while the attempt is still counted. It
    // is a plain bool, so set it before the app starts.
    bool frameOk = true;
    std::atomic<int> framesCreated{0};
    std::atomic<int> launchRequests{0};
    std::atomic<int> closeRequests{0};
    std::atomic<int> raiseRequests{0};

private:
    std::mutex m_lock;
    std::vector<std::string> errors;
    std::vector<std::string> accessRights;
};

// Writes values into FlowmillV2's user "Settings" section (or the machine-wide root with
// `system`).
inline void writeSetting(const char* name, const QVariant& value, bool system = false) {
    platform::SettingsStore store(QStringLiteral("FlowmillV2"),
                                  system ? platform::SettingsStore::Scope::System : platform::SettingsStore::Scope::User);
    store.setValue(system ? QString() : QStringLiteral("Settings"), QString::fromLatin1(name), value);
    // Flushes the value, so that a store opened afterwards, or by another process, can read it.
    store.sync();
}

}  // namespace tooltest
