/*
 * Fills the buttons' inputs in one pass; the sender count runs the full start check on every row.
 */
#include "engine/MainButtonsInputs.h"

#include "core/ContextBlock.h"
#include "core/ReceiverPageState.h"
#include "engine/StartabilityChecks.h"

void FillMainButtonsInputs(MainButtonsInputs& in) {
    in.receiverPageExists = g_ReceiverPageState.m_bExists.load();
    in.receiving = g_ReceiverPageState.m_bReceiving.load();
    in.canStartAnyReceiver = CanStartAnyReceiverCnx();
    in.startableIdleSenders = CountStartableIdleSenderCnx();
    in.activeSenders = CountActiveSenderCnx();
    in.anySenderActive = IsAnySenderCnxActive();
    in.unitaryMode = g_Context.unitaryMode != 0;
    // The scheduler's thread clears this byte when it ends, hence the shared load.
    in.automaticRunning = LoadSharedByte(g_Context.automaticRunning) != 0;
}
