// The "Recent Contexts ..." list of the File menu: four paths, newest first, compared with case
// (file names are case-sensitive here), kept in the profile section "Recent File List" as
// File1 to File4. GUI thread.
#pragma once
#include <string>
#include <vector>

namespace platform {
class SettingsStore;
}

class RecentContexts {
public:
    static constexpr std::size_t kEntries = 4;
    static constexpr std::size_t kMaxPathLength = 259;  // longer stored entries are ignored

    // Puts `path` first, removing an equal entry and the oldest beyond four. An empty or
    // over-long path changes nothing.
    void add(const std::string& path);
    const std::vector<std::string>& paths() const { return m_paths; }

    // Reads File1..File4 (traces and skips an over-long one); writes them back (absent ones
    // removed).
    void load(const platform::SettingsStore& store);
    void save(platform::SettingsStore& store) const;

private:
    std::vector<std::string> m_paths;
};
