#include "platform/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>

namespace platform {

namespace {

// The file of `program` in the scope's folder (XDG or QSettings::setPath). Only a regular file
// (or none) is read: a FIFO or a device there would block or feed the start-up, so it is
// replaced by a path below it that can be neither read nor created.
QString settingsFile(const QString& program, QSettings::Scope scope) {
    // A settings object of a name nobody uses tells the folder; creating it reads only files
    // that do not exist.
    const QSettings probe(QSettings::IniFormat, scope, QStringLiteral("Orvane.folder-probe"), QStringLiteral("none"));
    const QString path = QFileInfo(QFileInfo(probe.fileName()).absolutePath()).absolutePath() +
                         QStringLiteral("/Orvane/") + program + QStringLiteral(".ini");
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return path + QStringLiteral("/not-a-regular-file.ini");
    return path;
}

}  // namespace

// One file, no fallbacks: a user value must never be answered from the machine-wide file, nor
// the reverse.
SettingsStore::SettingsStore(const QString& program, Scope scope)
    : m_settings(std::make_unique<QSettings>(
          settingsFile(program, scope == Scope::User ? QSettings::UserScope : QSettings::SystemScope),
          QSettings::IniFormat)) {
    m_settings->setFallbacksEnabled(false);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::storedKey(const QString& section, const QString& name) const {
    QString group = section;
    for (const QString& g : m_settings->childGroups()) {
        if (g.compare(section, Qt::CaseInsensitive) == 0) {
            group = g;
            break;
        }
    }
    m_settings->beginGroup(group);
    const QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    for (const QString& k : keys) {
        if (k.compare(name, Qt::CaseInsensitive) == 0) return group + QLatin1Char('/') + k;
    }
    return group + QLatin1Char('/') + name;
}

std::optional<QVariant> SettingsStore::value(const QString& section, const QString& name) const {
    const QString key = storedKey(section, name);
    if (!m_settings->contains(key)) return std::nullopt;
    return m_settings->value(key);
}

std::optional<QString> SettingsStore::string(const QString& section, const QString& name) const {
    const auto v = value(section, name);
    if (!v) return std::nullopt;
    return v->toString();
}

std::optional<std::int64_t> SettingsStore::integer(const QString& section, const QString& name) const {
    const auto v = value(section, name);
    if (!v) return std::nullopt;
    // Decimal, or hexadecimal with "0x"; a leading zero is not octal.
    const QString text = v->toString().trimmed();
    const bool negative = text.startsWith(QLatin1Char('-'));
    QString digits = negative || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    }
    for (const QChar c : digits) {
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))) return std::nullopt;
    }
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    return negative ? -n : n;
}

bool SettingsStore::hasSection(const QString& section) const {
    for (const QString& g : m_settings->childGroups()) {
        if (g.compare(section, Qt::CaseInsensitive) != 0) continue;
        m_settings->beginGroup(g);
        const bool any = !m_settings->allKeys().isEmpty();
        m_settings->endGroup();
        if (any) return true;
    }
    return false;
}

bool SettingsStore::setValue(const QString& section, const QString& name, const QVariant& value) {
    m_settings->setValue(storedKey(section, name), value);
    return m_settings->status() == QSettings::NoError && m_settings->isWritable();
}

bool SettingsStore::remove(const QString& section, const QString& name) {
    m_settings->remove(storedKey(section, name));
    return m_settings->isWritable();
}

bool SettingsStore::sync() {
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsStore::fileName() const { return m_settings->fileName(); }

std::optional<QString> storableName(const std::string& bytes) {
    QString text = QString::fromStdString(bytes);
    // Bytes that are not UTF-8 come back as replacement characters: another name.
    if (text.toStdString() != bytes) return std::nullopt;
    return text;
}

}  // namespace platform
