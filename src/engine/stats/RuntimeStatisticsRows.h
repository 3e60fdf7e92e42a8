// The statistics tables' rows read from the live runtime records and the configuration block,
// and the sender lines' record changes written back. GUI thread.
#pragma once
#include "core/StatisticsRows.h"

#include <functional>

class RuntimeStatisticsRows final : public StatisticsRows {
public:
    using Startable = std::function<bool(int n)>;  // IsSenderCnxStartable
    using Receiving = std::function<bool()>;       // CReceiver::m_bReceiving
    using RowFlags = std::function<bool(int n)>;

    // IsSenderCnxStartable and the receiver page's copy of its running state.
    RuntimeStatisticsRows();
    // Without `receiving` the receiver counts as not running.
    RuntimeStatisticsRows(Startable startable, Receiving receiving);

    // Sender row n; a running row's sent and received rates are first recomputed from its series
    // (status 1 only) and stored in its record.
    SenderLineInputs senderRow(int n) override;
    void applySenderEffects(int n, const SenderLineEffects& effects) override;
    ReceiverLineInputs receiverRow(int n) override;
    // The destination of sender row n with the row field's flags (g_SenderAddressRows).
    DestinationLineInputs destinationRow(int n) override;

private:
    Startable m_startable;
    Receiving m_receiving;
};
