// libFuzzer target for the versions file the new-version check fetches: any text read as that
// file against a local version, and any version texts compared.
#include "services/VersionCheck.h"

#include <boost/lexical_cast.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    VersionRecord local;
    local.parts = SplitVersion("2.6.0");
    int notices = 0;
    ReadVersionsFile(text, local, [&notices](const std::string&) { return ++notices % 2 == 0; });

    // The first line as a remote version against the local one: a part that is no number
    // throws, nothing else.
    VersionRecord remote;
    remote.parts = SplitVersion(text.substr(0, text.find('\n')));
    if (remote.parts.empty()) __builtin_trap();
    try {
        IsNewerVersion(remote, local);
    } catch (const boost::bad_lexical_cast&) {
    }
    return 0;
}
