// EnableButton and the main Start/Stop buttons of CxSkinButton.
#include "controls/CxSkinButton.h"

#include "widgets/SystemColors.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "platform/GuiBridge.h"

#include <QMetaObject>

using namespace controls;

std::int32_t g_MainButtonsState = kNoMainButtonsRow;

namespace {
// Written by the GUI thread when the main window wires its buttons, read by any thread.
std::atomic<CxSkinButton*> s_mainStart{nullptr};
std::atomic<CxSkinButton*> s_mainStop{nullptr};
std::atomic<CxSkinButton*> s_startAll{nullptr};
// One queued main update at a time: a burst of calls from other threads becomes one update.
std::atomic<bool> s_mainUpdatePending{false};
CxSkinButton::MainButtonsSource s_source;  // GUI thread only

// Clears the slot only if it still holds b, so destroying an old button cannot erase a newer one
// registered in its place.
void forget(std::atomic<CxSkinButton*>& slot, CxSkinButton* b) {
    CxSkinButton* expected = b;
    slot.compare_exchange_strong(expected, nullptr);
}
}  // namespace

// Once a main button is gone, UpdateMainStartStop finds a null pointer and returns without
// touching the other one.
CxSkinButton::~CxSkinButton() {
    forget(s_mainStart, this);
    forget(s_mainStop, this);
    forget(s_startAll, this);
}

void CxSkinButton::SetMainButtons(CxSkinButton* start, CxSkinButton* stop) {
    s_mainStart.store(start);
    s_mainStop.store(stop);
}

void CxSkinButton::SetStartAllConnectionsButton(CxSkinButton* button) { s_startAll.store(button); }

// Call on the GUI thread: s_source is a plain std::function that UpdateMainStartStop reads without
// a lock.
void CxSkinButton::SetMainButtonsSource(MainButtonsSource source) { s_source = std::move(source); }

CxSkinButton* CxSkinButton::mainStartButton() { return s_mainStart.load(); }
CxSkinButton* CxSkinButton::mainStopButton() { return s_mainStop.load(); }

bool CxSkinButton::isMainButton() const { return this == s_mainStart.load() || this == s_mainStop.load(); }

MainButtonsInputs CxSkinButton::readMainButtonsInputs() {
    MainButtonsInputs in;
    in.stopRequested = theApp.m_bStopRequested.load() != 0;
    in.started = theApp.m_bStarted.load() != 0;
    in.scenarioRunning = theApp.m_bScenarioRunning.load() != 0;
    const CxSkinButton* start = s_mainStart.load();
    // Without a registered Start button the program counts as not busy.
    in.busy = start != nullptr && start->m_busy.load() != 0;
    in.unitaryMode = g_Context.unitaryMode != 0;
    in.automaticRunning = LoadSharedByte(g_Context.automaticRunning) != 0;
    return in;
}

bool CxSkinButton::EnableButton(bool enable) {
    // A call refused here is dropped, not kept for later: the wanted state is not even stored.
    if (theApp.m_bStopRequested.load() != 0 || theApp.m_bStarted.load() == 0) {
        return true;
    }
    if (isMainButton()) {
        requestMainUpdate();
        return true;
    }
    // Stored before the pending flag is tested, so an update already queued picks up the newest
    // value: true, false, true from a worker thread can end as one setEnabled(true). GUI-thread
    // calls store it too, or an update still queued would bring back an older value.
    m_wantEnabled.store(enable);
    if (!platform::OnGuiThread()) {
        if (!m_enablePending.exchange(true)) {
            // Queued on this button: dropped if the button is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the value is read. In the other order, a call arriving
                    // between the two steps would find the flag set, queue nothing and lose its
                    // value.
                    m_enablePending.store(false);
                    setEnabled(m_wantEnabled.load());
                },
                Qt::QueuedConnection);
        }
        return true;
    }
    const bool wasDisabled = !isEnabled();
    setEnabled(enable);
    return wasDisabled;
}

void CxSkinButton::requestMainUpdate() {
    if (platform::OnGuiThread()) {
        UpdateMainStartStop();
        return;
    }
    // An update already queued reads the program's state only when it runs, so it covers this call
    // as well.
    if (s_mainUpdatePending.exchange(true)) {
        return;
    }
    const bool queued = platform::PostToGui([] {
        // Cleared first, so a call arriving during the update queues one more.
        s_mainUpdatePending.store(false);
        UpdateMainStartStop();
    });
    // The lambda that clears the flag will not run if posting failed; left set, the flag would
    // block later requests from other threads.
    if (!queued) {
        s_mainUpdatePending.store(false);
    }
}

void CxSkinButton::EnableMainButton(bool enable) {
    // An unchanged state also skips the colours below, so they are set only on a real switch.
    if (isEnabled() == enable) {
        return;
    }
    // Uses setEnabled, not EnableButton, which on a main button would start UpdateMainStartStop
    // again from inside itself.
    setEnabled(enable);
    if (this == s_mainStop.load()) {
        if (enable) {
            m_crFace = 0xFCFCF8;
            m_crText = kNavy;
        } else {
            // The text colour needs no reset, because drawCaption paints a disabled caption in
            // system colours.
            m_crFace = GetSysColor(kColorBtnFace);
        }
    }
    update();
}

void CxSkinButton::UpdateMainStartStop() {
    CxSkinButton* start = s_mainStart.load();
    CxSkinButton* stop = s_mainStop.load();
    if (start == nullptr || stop == nullptr) {
        return;
    }
    const MainButtonsInputs in = s_source ? s_source() : readMainButtonsInputs();
    const MainButtonsUpdate u = computeMainButtons(in, g_MainButtonsState);
    switch (u.action) {
    case MainButtonsAction::None:
        break;
    case MainButtonsAction::DisableBoth:
        start->EnableMainButton(false);
        stop->EnableMainButton(false);
        break;
    case MainButtonsAction::ApplyRows:
        // Rows are applied in order, so the last one decides the captions and enabled states,
        // while startAllOff in any of them is acted on. Nothing here enables that third button
        // again.
        for (const int row : u.rows) {
            const MainButtonsRow& r = mainButtonsRows()[static_cast<std::size_t>(row)];
            start->setText(QString::fromLatin1(r.startCaption));
            start->EnableMainButton(r.startEnabled);
            stop->setText(QString::fromLatin1(r.stopCaption));
            stop->EnableMainButton(r.stopEnabled);
            if (r.startAllOff) {
                if (CxSkinButton* all = s_startAll.load()) {
                    all->EnableButton(false);
                }
            }
        }
        break;
    }
    // Stored for every action, None included, and handed to computeMainButtons as the previous
    // state next time.
    g_MainButtonsState = u.state;
}
