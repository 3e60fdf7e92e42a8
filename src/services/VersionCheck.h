// The new-version check at start-up: fetch "versions.json" from the version server, find this
// product and edition in it, and tell the user when the server has a newer version. GUI thread.
#pragma once
#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <string>
#include <vector>

struct VersionRecord {
    std::vector<std::string> parts;
    std::string link;
    bool found = false;

    // Each part followed by a dot ("3.2.0.").
    std::string joined() const;
};

// The parts of a version text split at every "." and ",".
std::vector<std::string> SplitVersion(const std::string& text);
bool EqualsNoCase(const std::string& a, const std::string& b);
// Compares part by part while both have parts; throws boost::bad_lexical_cast on a part that is
// not a whole number.
bool IsNewerVersion(const VersionRecord& remote, const VersionRecord& local);
void FindProductEntry(const boost::property_tree::ptree& node, const std::string& product,
                      const std::string& edition, VersionRecord& record);

// Where the versions file is: address, port and login from the system-scope settings of
// FlowmillV2, the password from those of kVersionSecretsProgram, a file only its owner reads (a
// user who cannot read it checks without the password; one trace line). Empty address: not
// configured.
inline constexpr const char* kVersionSecretsProgram = "FlowmillV2Secrets";
struct VersionServer {
    std::string address;
    std::string port = "21";
    std::string login;
    std::string password;
};
VersionServer ReadVersionServer();

// Shows the notice for `link`; returns whether to keep checking at later starts.
using NewVersionNotice = std::function<bool(const std::string& link)>;

// Reads a fetched versions file: every "software" entry of this product and edition newer than
// `local` is given to `notice`. A malformed file is traced and ends the reading. Returns false
// when a notice asked to stop checking.
bool ReadVersionsFile(const std::string& text, const VersionRecord& local, const NewVersionNotice& notice);

// The check with its server and notice given (tests). Returns false when a notice asked to stop
// checking.
bool CheckForNewVersion(const std::string& localVersion, const VersionServer& server,
                        const NewVersionNotice& notice);

// The start-up call (nothing while `g_bCheckNewVersion` is 0): the server from the settings, the notice dialog, and `CheckNewVersion`
// stored as 0 once the user asked to stop checking.
void CheckForNewVersion(const std::string& localVersion);
