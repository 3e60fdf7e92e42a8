// The "Recent Contexts ..." list of the File menu: four paths, newest first, compared with case
// (file names are case-sensitive here), kept in the profile section "Recent File List" as
// File1 to File4. GUI thread.
#pragma once
#include "core/FlowmillApp.h"

#include <string>
#include <vector>

namespace platform {
class SettingsStore;
}

class RecentContexts {
public:
    static constexpr std::size_t kEntries = 4;
    static constexpr std::size_t kMaxPathLength = kContextPathMax;

    // Puts `path` first, removing an equal entry and the oldest beyond four. An empty or
    // over-long path changes nothing, nor does one the profile cannot hold as it is (not
    // UTF-8: traced), which would name another file.
    void add(const std::string& path);
    const std::vector<std::string>& paths() const { return m_paths; }

    // Reads File1..File4 as they are (a longer entry an older version recorded is kept: the load
    // refuses it when it is chosen); writes them back (absent ones removed).
    void load(const platform::SettingsStore& store);
    void save(platform::SettingsStore& store) const;

private:
    std::vector<std::string> m_paths;
};
