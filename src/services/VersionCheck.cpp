/*
 * Looks for a newer release in a JSON list fetched over FTP and offers its link to the user. The
 * start-up call reads the server settings, the three-argument CheckForNewVersion fetches the text,
 * and ReadVersionsFile compares each entry with the local version. The bool they pass back means
 * "keep checking": it is false only when the notice returned false. A failed download or
 * unreadable text therefore never switches later checks off.
 */
#include "services/VersionCheck.h"

#include "common/Trace.h"
#include "core/Settings.h"
#include "platform/SettingsStore.h"
#include "services/FtpClient.h"
#include "services/NewVersionUI.h"

#include <QFileInfo>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <QString>

#include <sstream>

namespace pt = boost::property_tree;

namespace {

constexpr const char* kProduct = "Flowmill";
constexpr const char* kEdition = "Voridazo";

// Puts dots between the parts only: "5.0.1", where VersionRecord::joined gives "5.0.1.".
std::string joinedWithDots(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "." : "") + parts[i];
    return text;
}

}  // namespace

std::string VersionRecord::joined() const {
    std::string text;
    for (const std::string& part : parts) text += part + ".";
    return text;
}

// Splits at dots and commas alike, so "5,0.1" gives 5, 0 and 1. Empty parts are kept: "5..1" gives
// three parts, and an empty text gives one empty part, so the result is never empty.
std::vector<std::string> SplitVersion(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == '.' || c == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

bool IsNewerVersion(const VersionRecord& remote, const VersionRecord& local) {
    for (std::size_t i = 0; i < remote.parts.size() && i < local.parts.size(); ++i) {
        const long long r = boost::lexical_cast<long long>(remote.parts[i]);
        const long long l = boost::lexical_cast<long long>(local.parts[i]);
        if (r != l) return r > l;
    }
    return false;
}

void FindProductEntry(const pt::ptree& node, const std::string& product, const std::string& edition,
                      VersionRecord& record) {
    record.parts.clear();
    record.link.clear();
    record.found = false;
    // The loop does not stop at a match, so a later node of the same name overwrites the values it
    // also has.
    for (const auto& [name, productNode] : node) {
        if (!EqualsNoCase(name, product)) continue;
        // Without an edition, version and link are read directly from the product's node.
        const pt::ptree* entry = edition.empty() ? &productNode : nullptr;
        for (const auto& [editionName, editionNode] : productNode)
            if (!edition.empty() && EqualsNoCase(editionName, edition)) entry = &editionNode;
        // Set once the product is there, even if the edition is missing. The parts then stay
        // empty, IsNewerVersion has nothing to compare, and the entry counts as up to date.
        record.found = true;
        FlowmillTrace().write(TraceLevel::Automation, "JSon Product %s Edition %s", product.c_str(), edition.c_str());
        if (!entry) continue;
        for (const auto& [memberName, member] : *entry) {
            if (memberName == "version") {
                record.parts = SplitVersion(member.data());
                FlowmillTrace().write(TraceLevel::Automation, "JSon: got version '%s'",
                                      joinedWithDots(record.parts).c_str());
            } else if (memberName == "link") {
                record.link = member.data();
                FlowmillTrace().write(TraceLevel::Automation, "JSon: got link '%s'", record.link.c_str());
            }
        }
    }
}

VersionServer ReadVersionServer() {
    const platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
    const QString section = QStringLiteral("Settings");
    VersionServer server;
    server.address = machine.string(section, QStringLiteral("VersionServerAddress")).value_or(QString()).toStdString();
    // The default applies only when the value is absent; a port stored as empty text stays empty.
    server.port = machine.string(section, QStringLiteral("VersionServerPort")).value_or(QStringLiteral("21")).toStdString();
    server.login = machine.string(section, QStringLiteral("VersionServerLogin")).value_or(QString()).toStdString();
    // Without an address there is nothing to log in to, so the secrets file is not looked at.
    if (server.address.empty()) return server;
    // The password lies in a file only its owner reads: another user's check goes without it.
    const platform::SettingsStore secrets(QString::fromLatin1(kVersionSecretsProgram),
                                          platform::SettingsStore::Scope::System);
    const QFileInfo secretsFile(secrets.fileName());
    // Only a file that exists but cannot be read is traced; a missing one goes to the other branch
    // and gives an empty password.
    if (secretsFile.exists() && !secretsFile.isReadable()) {
        FlowmillTrace().write(TraceLevel::General, "Version check without the server's password (%s not readable)",
                              qPrintable(secretsFile.filePath()));
    } else {
        server.password =
            secrets.string(section, QStringLiteral("VersionServerPassword")).value_or(QString()).toStdString();
    }
    return server;
}

bool CheckForNewVersion(const std::string& localVersion, const VersionServer& server,
                        const NewVersionNotice& notice) {
    TraceWriter& trace = FlowmillTrace();
    trace.write(TraceLevel::Automation, "spliting version %s", localVersion.c_str());
    VersionRecord local;
    local.parts = SplitVersion(localVersion);
    // At least three parts are required, so "5.0" ends the check here, as does an empty text with
    // its single empty part.
    if (local.parts.size() < 3) {
        trace.write(TraceLevel::General, "Local version is empty!");
        return true;
    }
    trace.write(TraceLevel::Automation, "Connecting: %s", server.address.c_str());
    std::string text;
    try {
        text = FetchVersionsFile(server.address, server.port, {server.login, server.password});
    } catch (const FTPException& e) {
        trace.write(TraceLevel::General, "FTP Getting Json %s", e.what());
        return true;
    }
    trace.write(TraceLevel::Automation, "got version %s", text.c_str());
    if (text.empty()) {
        trace.write(TraceLevel::General, "json empty");
        return true;
    }
    return ReadVersionsFile(text, local, notice);
}

bool ReadVersionsFile(const std::string& text, const VersionRecord& local, const NewVersionNotice& notice) {
    TraceWriter& trace = FlowmillTrace();
    bool keepChecking = true;
    try {
        pt::ptree tree;
        std::istringstream in(text);
        pt::read_json(in, tree);
        // Throws when "software" is missing; the handler below traces it and checking stays on.
        const pt::ptree& software = tree.get_child("software");
        // The names of these children do not matter. The path read is software, child, product,
        // edition, then "version" and "link".
        for (const auto& child : software) {
            VersionRecord entry;
            FindProductEntry(child.second, kProduct, kEdition, entry);
            if (!entry.found) {
                trace.write(TraceLevel::General, "json: stormlet entry not found");
                continue;
            }
            trace.write(TraceLevel::Automation, "Stormlet found");
            if (IsNewerVersion(entry, local)) {
                trace.write(TraceLevel::Automation, "New version %s found (cur %s)", entry.joined().c_str(),
                            local.joined().c_str());
                // Each newer entry calls the notice, and one false answer is enough: a later true
                // does not undo it. With no notice set, the find is only traced.
                if (notice && !notice(entry.link)) keepChecking = false;
            } else {
                trace.write(TraceLevel::Automation, "json: stormlet up-to-date");
            }
        }
    } catch (const std::exception& e) {
        // An error ends the loop, so later entries are not read, but a false answer already given
        // still counts.
        trace.write(TraceLevel::General, "Parsing Json %s", e.what());
    }
    return keepChecking;
}

void CheckForNewVersion(const std::string& localVersion) {
    if (g_bCheckNewVersion == 0) return;
    const VersionServer server = ReadVersionServer();
    if (server.address.empty()) return;  // no server configured: nothing to ask
    if (CheckForNewVersion(localVersion, server, ShowNewVersionNotice)) return;
    // Ticked "Don't check new version anymore": later starts skip the check.
    g_bCheckNewVersion = 0;
    // Clearing the flag covers this run; the stored 0 is what carries the choice to later ones.
    platform::SettingsStore user(QStringLiteral("FlowmillV2"));
    user.setValue(QStringLiteral("Settings"), QStringLiteral("CheckNewVersion"), 0);
    user.sync();
}
