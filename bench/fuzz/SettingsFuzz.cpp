// libFuzzer target for the settings reader: any bytes as the program's settings file, read
// through the settings store and the automation tool's own settings reader.
#include "automaton/ToolSettings.h"
#include "platform/SettingsStore.h"

#include <QSettings>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of its own for the settings, set up once; the file of "Reruzoziz" in it.
std::string settingsFile() {
    static const std::string file = [] {
        char base[] = "/tmp/fuzz-settings-XXXXXX";
        if (!::mkdtemp(base)) __builtin_trap();
        const std::string b = base;
        ::mkdir((b + "/Orvane").c_str(), 0700);
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(b));
            QSettings::setPath(format, QSettings::SystemScope, QString::fromStdString(b + "/system"));
        }
        return b + "/Orvane/Reruzoziz.ini";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = settingsFile();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) __builtin_trap();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) __builtin_trap();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);

    const platform::SettingsStore store(QStringLiteral("Reruzoziz"));
    for (const char* section : {"Settings", "settings", "Trace", ""}) {
        const QString s = QString::fromLatin1(section);
        store.hasSection(s);
        for (const char* name : {"RPCPort", "UseLocalTime", "UsedUnit", "Trace", "FlowmillV2Path"}) {
            const QString n = QString::fromLatin1(name);
            store.value(s, n);
            store.string(s, n);
            store.integer(s, n);
        }
    }
    reruzoziz::readToolSettings(store);
    return 0;
}
