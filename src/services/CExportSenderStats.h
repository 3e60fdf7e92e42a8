// Dialog 204: the statistics export settings of one side (file, connections, statistics, size
// limit, automatic export). Writes the block on OK only; Cancel changes nothing. GUI thread.
#pragma once
#include "core/ContextBlock.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CMyEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;

// What enables OK: a file name, a connection and a statistic chosen, a size of at least 1. Pure.
struct ExportOkInputs {
    bool fileGiven;
    bool anyConnection;
    bool anyStatistic;
    std::int64_t maxSize;
};
bool exportOkEnabled(const ExportOkInputs& in);

// The verdict on the file of an OK with automatic export on.
enum class ExportFileVerdict { Accepted, SameAsOtherSide, CannotOpen, TooLarge };

// Judges `path` for an OK: the other side's file is refused; a new name is test-created with the
// export writer's own open (regular files only, nothing truncated), an unchanged one, which a
// running export may hold, is only looked at; a file larger than `maxSizeMB` megabytes of the
// display unit is refused. Any thread.
ExportFileVerdict judgeExportFile(const std::string& path, const std::string& current, const std::string& other,
                                  std::int32_t maxSizeMB, bool binaryUnits);

class CExportSenderStats : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFile = 1914;
    static constexpr int kMaxSize = 1933;
    static constexpr int kMaxSizeLabel = 1934;
    static constexpr int kAutomatic = 1989;
    static constexpr int kExplanation = 2008;
    static constexpr int kFileLabel = 1935;
    static constexpr int kAll = 4;
    static constexpr int kNone = 5;
    static constexpr int kBrowse = 3;
    static constexpr int kHelp = 6;
    static constexpr int kExportFrame = 2004;
    static constexpr int kConnectionsFrame = 1916;
    static constexpr int kParametersFrame = 1917;
    static constexpr int kSubsetFrame = 1918;
    static constexpr int kSendingFrame = 1983;
    static constexpr int kReceivingFrame = 1984;
    static constexpr int kOtherFrame = 1985;
    // Connection box of connection index n (0..15) and statistic box of index i (0..12).
    static constexpr int connectionId(int n) { return 1895 + n; }
    static constexpr int statisticId(int i) { return i <= 10 ? 1920 + i : 2000 + (i - 11); }

    // The save-file chooser of "Browse": title, filter, start folder and current name in; the
    // chosen path, or nothing on Cancel. Empty: the Qt file dialog. Tests install their own.
    using SaveChooser = std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                                             const QString& filter, const QString& folder,
                                                             const QString& initial)>;
    static void setSaveChooser(SaveChooser chooser);

    // Edits `settings`; `receiverSide` is read from it. `other` is the other side's block.
    CExportSenderStats(ExportSettings& settings, const ExportSettings& other, QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_ok; }

    void OnAll();
    void OnNone();
    void OnBrowse();
    void OnOK();

private:
    void OnInitDialog();
    void build();
    void applyAutomaticRule();
    void updateOk();
    bool receiverSide() const { return m_Settings.receiverSide != 0; }

    ExportSettings& m_Settings;
    const ExportSettings& m_Other;
    bool m_anyConnection = false;
    bool m_anyStatistic = false;
    std::array<QCheckBox*, kConnectionCount> m_connections{};
    std::array<QCheckBox*, kStatisticCount> m_statistics{};
    QCheckBox* m_automatic = nullptr;
    QLineEdit* m_file = nullptr;
    CMyEdit* m_maxSize = nullptr;
    QPushButton* m_ok = nullptr;
};
