/*
 * Gives the program's shared state and its fixed caption their storage.
 */
#include "core/FlowmillApp.h"

CFlowmillApp theApp;

const char* const g_ProductCaption = "Flowmill V2";
