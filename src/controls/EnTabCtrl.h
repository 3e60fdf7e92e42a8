// Coloured owner-drawn tabs with our own per-tab enable flags: a disabled tab is greyed but may
// stay current, and the user cannot switch to it. GUI thread.
#pragma once
#include "controls/BaseTabCtrl.h"

#include <array>
#include <cstdint>

class CEnTabCtrl : public CBaseTabCtrl {
    Q_OBJECT
public:
    explicit CEnTabCtrl(QWidget* parent = nullptr);

    // Look flags shared by every CEnTabCtrl (0x10: unselected tabs get the full set of edges);
    // 0 when `enable` is false. Takes effect at each control's next paint.
    static void EnableCustomLook(bool enable, std::uint32_t flags);
    static std::uint32_t customLook() { return s_dwCustomLook; }

    // Whether the user may make `index` current (tabs beyond the flags always may).
    bool isTabSelectable(int index) const;

    // Per-tab enable flags of tabs 0 to 9; the owner writes them and calls update().
    std::array<std::uint8_t, 10> m_bTabEnabled;

protected:
    void DrawItem(const DrawItemStruct& item) override;
    void DrawMainBorder(const DrawItemStruct& item) override;
    void DrawItemBorder(const DrawItemStruct& item) override;
    std::uint32_t GetTabColor(bool selected) const override;
    std::uint32_t GetTabTextColor(bool selected) const override;
    void PreSubclassWindow() override;

    void mousePressEvent(QMouseEvent* event) override;

private:
    void vetoChange(int index);

    static std::uint32_t s_dwCustomLook;
    int m_lastIndex = -1;
    bool m_reverting = false;
};
