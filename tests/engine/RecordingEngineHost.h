// Test host for the engine: records every page operation that engine threads call, in order.
#pragma once
#include "engine/base/EngineHost.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// add() fills this by position, so the order of the fields must match its braces.
struct HostCallRecord {
    std::string op;       // the EngineHost method name
    int n = 0;            // calling row
    std::uint32_t generation = 0;
    // For example, enableConnectionRow(3, true, 1, g) is stored as n 1, target 3 and text "TRUE".
    // Operations with neither a row nor a state to pass store -1.
    int target = -1;      // row acted on, or the state / flag passed
    std::string text;
    std::string caption;  // message boxes
};

// Page operations do nothing but append a record under the mutex, so any number of engine threads
// may call them while a test reads or waits.
class RecordingEngineHost : public EngineHost {
public:
    // Registers itself as the engine's host, and the destructor puts null in its place. Threads
    // that still use the host must be joined before it is destroyed; ReceiverFixture does this in
    // TearDown, ahead of the destruction of its members.
    RecordingEngineHost() { InstallEngineHost(this); }
    ~RecordingEngineHost() override { InstallEngineHost(nullptr); }

    // Returns a copy, so the caller can walk the list without the lock while threads keep adding
    // to it.
    std::vector<HostCallRecord> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Calls named `op`, in order.
    std::vector<HostCallRecord> callsOf(const std::string& op) const {
        // Filters a snapshot, so calls recorded meanwhile are not included. ReceiverFixture
        // compares the size of two such lists to notice a new refresh.
        std::vector<HostCallRecord> out;
        for (const HostCallRecord& c : calls())
            if (c.op == op) out.push_back(c);
        return out;
    }
    // Waits (bounded) until `pred` holds for the recorded calls.
    bool waitFor(const std::function<bool(const std::vector<HostCallRecord>&)>& pred,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        // The predicate runs with the mutex held and must use only the list it is given: calling
        // calls() or callsOf() from it would lock the same non-recursive mutex again. A false
        // result means the limit passed.
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return pred(m_calls); });
    }

    void refreshSenderConnection(int n, std::uint32_t g) override { add("refreshSenderConnection", n, g, n); }
    void resetSenderStartButton(int n, std::uint32_t g) override { add("resetSenderStartButton", n, g, n); }
    void setSenderExportState(int state, int n, std::uint32_t g) override { add("setSenderExportState", n, g, state); }
    // Here the target comes before the calling row, while add() takes the calling row first;
    // swapping them would compile unnoticed, as both are int.
    void startStopSenderConnection(int target, int n, std::uint32_t g) override {
        add("startStopSenderConnection", n, g, target);
    }
    void enableSenderRowButton(int n, bool enable, std::uint32_t g) override {
        add("enableSenderRowButton", n, g, enable ? 1 : 0);
    }
    void setSenderRowButtonText(int n, const std::string& text, std::uint32_t g) override {
        add("setSenderRowButtonText", n, g, n, text);
    }
    void setSenderMulticastDestination(int n, bool multicast, std::uint32_t g) override {
        add("setSenderMulticastDestination", n, g, multicast ? 1 : 0);
    }
    void enableStopAllConnections(bool enable, int n, std::uint32_t g) override {
        add("enableStopAllConnections", n, g, enable ? 1 : 0);
    }
    // The target field already holds the row acted on, so the flag is kept as text.
    void enableConnectionRow(int target, bool enable, int n, std::uint32_t g) override {
        add("enableConnectionRow", n, g, target, enable ? "TRUE" : "FALSE");
    }
    void enableIdleRows(bool enable, int n, std::uint32_t g) override { add("enableIdleRows", n, g, enable ? 1 : 0); }
    void enableAutomaticControls(bool enable, int n, std::uint32_t g) override {
        add("enableAutomaticControls", n, g, enable ? 1 : 0);
    }
    void updateMainButtons(int n, std::uint32_t g) override { add("updateMainButtons", n, g, -1); }
    void enableSenderSummary(bool on, int n, std::uint32_t g) override { add("enableSenderSummary", n, g, on ? 1 : 0); }
    void clearMainBusy(int n, std::uint32_t g) override { add("clearMainBusy", n, g, -1); }
    void refreshReceiverConnection(int n, std::uint32_t g) override { add("refreshReceiverConnection", n, g, n); }
    void setReceiverExportState(int state, int n, std::uint32_t g) override {
        add("setReceiverExportState", n, g, state);
    }
    void refreshConnectionRow(Side side, int row, int n, std::uint32_t g) override {
        add("refreshConnectionRow", n, g, row, side == Side::Receiver ? "receiver" : "sender");
    }
    // The text field carries the line itself, so the side goes into target as its enum number,
    // unlike refreshConnectionRow, which stores it as a word.
    void exportErrorLine(Side side, int n, const std::string& text, std::uint32_t g) override {
        add("exportErrorLine", n, g, static_cast<int>(side), text);
    }

    void showErrorMessage(int n, const std::string& text, const std::string& caption, std::uint32_t g) override {
        add("showErrorMessage", n, g, n, text, caption);
    }

private:
    void add(const char* op, int n, std::uint32_t g, int target, std::string text = {}, std::string caption = {}) {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(HostCallRecord{op, n, g, target, std::move(text), std::move(caption)});
        }
        // Notifies after the lock is released, so a woken waiter can take the mutex at once.
        m_changed.notify_all();
    }

    // Mutable because the const readers lock it, and waitFor also waits on the condition variable.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<HostCallRecord> m_calls;
};
