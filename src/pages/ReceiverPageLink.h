// What the row checks, the export writer's host and the engine's host ask of the receiver page.
// The receiver page implements it; tests pass a recorder. Every operation does nothing by
// default. GUI thread.
#pragma once

class ReceiverPageLink {
public:
    virtual ~ReceiverPageLink() = default;

    // CReceiver::CheckConnection(row, force).
    virtual void CheckConnection(int row, bool force) { (void)row, (void)force; }
    // CReceiver::OnExportStop: closes the receiver export file.
    virtual void OnExportStop() {}
    // CReceiver::SetExportState(state).
    virtual void SetExportState(int state) { (void)state; }
};
