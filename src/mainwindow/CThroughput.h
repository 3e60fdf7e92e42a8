// "Graphical Display" (dialog 137): the throughput curves of the last 329 graph points over a
// moving grid, and the graph settings of the context block. The page draws only what
// ThroughputPlot returns; the main timer fills the rings and calls InvalidatePlot. GUI thread.
#pragma once
#include "mainwindow/ThroughputPlot.h"

#include <QWidget>
#include <array>
#include <functional>

class CMyEdit;
class CGradientProgressCtrl;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class QTimer;

class CThroughput : public QWidget {
    Q_OBJECT
public:
    explicit CThroughput(QWidget* parent = nullptr);

    // Shows the block's graph settings (mends out-of-range user bounds first).
    void ApplySettings();
    // The six Y-axis texts of the stored scale, then a repaint.
    void UpdateScaleLabels();
    // Repaints the plot; shows the scenario notice and its moving bar only in scenario mode.
    void InvalidatePlot(bool erase);
    // Opens the user guide at the page's help: through `showHelpPage` when set, else the
    // program's help service.
    virtual void ShowHelp();
    std::function<void(const char* page)> showHelpPage;

    // Draws the plot into `area` (page coordinates for the page, any for an image).
    static void PaintPlot(QPainter& p, const QRect& area, const ContextBlock& block,
                          const ThroughputPlot::Rings& rings, int ringIndex, bool binary);

    // Handlers, as the controls call them.
    void OnScale(int graphScale);  // 10, 100, 1000, or -1 for "User-defined scale:"
    void OnMode(int mode);
    void OnTxRx(bool tx);
    void OnSum();
    void OnConnectionCheck(int connection);
    void OnResetDisplay();
    void OnRefreshTimeChanged();
    void OnUserMinChanged();
    void OnUserMaxChanged();

    QRect plotRect() const;

    static constexpr int kWidthDu = 465;
    static constexpr int kHeightDu = 264;
    static const std::array<int, 16> kCheckIds;
    static const std::array<int, 16> kSwatchIds;
    static const std::array<QRgb, 8> kColours;

private:
    void build();
    void showChecks();
    void enableConnectionControls();
    // Range checks of the user fields; `store` false only checks and marks.
    void checkUserMin(bool store);
    void checkUserMax(bool store);
    void markField(CMyEdit& field, bool valid);

    QWidget* m_plot = nullptr;
    std::array<QLabel*, 6> m_yLabels{};
    QLabel* m_timeLabel = nullptr;
    std::array<QRadioButton*, 3> m_modes{};
    QRadioButton* m_tx = nullptr;
    QRadioButton* m_rx = nullptr;
    std::array<QCheckBox*, 16> m_checks{};
    QCheckBox* m_sum = nullptr;
    std::array<QRadioButton*, 4> m_scales{};
    CMyEdit* m_refresh = nullptr;
    CMyEdit* m_userMin = nullptr;
    CMyEdit* m_userMax = nullptr;
    QLabel* m_minLabel = nullptr;
    QLabel* m_maxLabel = nullptr;
    QLabel* m_notice = nullptr;
    CGradientProgressCtrl* m_bar = nullptr;
    QTimer* m_barTimer = nullptr;
    int m_barPos = 0;
};
