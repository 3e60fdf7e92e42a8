// The program's state that decides the main Start and Stop buttons, read from the startability
// checks and the receiver page's plain copy. Any thread (the main buttons read it on the GUI
// thread).
#pragma once
#include "core/MainButtons.h"

// Completes `in` (whose application flags and busy byte the caller has filled) with the receiver
// page's existence and running state, the block's modes, and the sender and receiver counts and
// tests. Like the checks it runs, it may set sender status texts.
void FillMainButtonsInputs(MainButtonsInputs& in);
