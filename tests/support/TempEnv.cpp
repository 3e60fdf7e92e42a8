#include "TempEnv.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fmtest {

namespace {
void pointXdgAt(const std::string& root) {
    const std::string config = root + "/config";
    const std::string data = root + "/data";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(data);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The system-scope settings (machine-wide values) live in XDG_CONFIG_DIRS.
    const std::string system = root + "/system";
    std::filesystem::create_directories(system);
    ::setenv("XDG_CONFIG_DIRS", system.c_str(), 1);
    // QSettings reads the XDG variables once per process and keeps the paths: set them anew.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(config));
        QSettings::setPath(format, QSettings::SystemScope, QString::fromStdString(system));
    }
}

// The folder of isolateProcessEnvironment, which a TempEnv gives back when it ends.
std::string& processRoot() {
    static std::string root;
    return root;
}
}  // namespace

TempEnv::TempEnv() {
    m_oldCwd = std::filesystem::current_path().string();
    const std::string root = path();
    pointXdgAt(root);
    std::filesystem::current_path(root);
}

TempEnv::~TempEnv() {
    std::error_code ec;
    std::filesystem::current_path(m_oldCwd, ec);
    if (!processRoot().empty()) pointXdgAt(processRoot());
}

std::string TempEnv::path() const { return m_dir.path().toStdString(); }

std::string TempEnv::file(const std::string& name) const { return path() + "/" + name; }

void isolateProcessEnvironment() {
    static QTemporaryDir dir;  // lives for the whole test process
    processRoot() = dir.path().toStdString();
    pointXdgAt(processRoot());
    ::setenv("LC_NUMERIC", "C", 1);
}

}  // namespace fmtest
