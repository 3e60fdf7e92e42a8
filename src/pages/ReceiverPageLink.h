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
    // CReceiver::SetExportState(state). Any thread: the page stores the state at once and
    // draws it on the GUI thread.
    virtual void SetExportState(int state) { (void)state; }
    // CReceiver::RefreshConnection(row) with the callAccepted the receive thread saw (-1: read
    // the record).
    virtual void RefreshConnection(int row, int callAccepted) { (void)row, (void)callAccepted; }
};
