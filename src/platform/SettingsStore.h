// The registry profile of the design over QSettings("Orvane", program). GUI thread or start-up.
#pragma once
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>

class QSettings;

namespace platform {

// One program's settings: user scope (HKCU\Software\Orvane\<program>) or system scope (the
// machine-wide product key). Section and value names are found without regard to case, as the
// registry did; a write to an existing value keeps the spelling it has in the file.
class SettingsStore {
public:
    enum class Scope { User, System };

    explicit SettingsStore(const QString& program, Scope scope = Scope::User);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The value `name` of `section`, or nothing when absent.
    std::optional<QVariant> value(const QString& section, const QString& name) const;
    std::optional<QString> string(const QString& section, const QString& name) const;
    // Decimal or "0x" hexadecimal, optionally signed; absent or not a whole number: nothing.
    std::optional<std::int64_t> integer(const QString& section, const QString& name) const;

    // True when `section` (found without regard to case) holds at least one value.
    bool hasSection(const QString& section) const;

    // Writes the value; false when the store cannot be written.
    bool setValue(const QString& section, const QString& name, const QVariant& value);
    bool remove(const QString& section, const QString& name);

    // Flushes to disk; false when the file could not be written.
    bool sync();

    // The path of the backing file (for tests and messages).
    QString fileName() const;

private:
    // The stored spelling of `name` in `section`, or `name` itself when absent.
    QString storedKey(const QString& section, const QString& name) const;

    std::unique_ptr<QSettings> m_settings;
};

// The settings text of a file name: `bytes` as UTF-8, or nothing when they are not UTF-8 (the
// file would hold another name). Pure.
std::optional<QString> storableName(const std::string& bytes);

}  // namespace platform
