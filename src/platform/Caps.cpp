/*
 * Hands out one immutable table of fixed flags by reference, so callers on any thread read it
 * without locking.
 */
#include "platform/Caps.h"

namespace platform {

const Capabilities& Caps() {
    static const Capabilities caps{
        .ipv6InterfaceLists = true,
        .publicFolders = true,
        .dscpTrafficControl = false,
        .tcpStackEditing = false,
        .elevationPrompt = false,
        .dscpMarksIPv6 = true,
    };
    return caps;
}

}  // namespace platform
