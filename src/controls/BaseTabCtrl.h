// Tab bar that can paint its tabs itself through virtual drawing hooks. GUI thread.
#pragma once
#include "controls/TabColors.h"

#include <QRect>
#include <QTabBar>
#include <cstdint>

class QPainter;

class CBaseTabCtrl : public QTabBar {
    Q_OBJECT
public:
    // What a drawing hook is given: one tab (itemID, -1 for the page frame) and its rectangle.
    struct DrawItemStruct {
        QPainter* painter;
        int itemID;
        bool selected;
        QRect rect;
    };

    explicit CBaseTabCtrl(int drawType = 0, QWidget* parent = nullptr);

    // 0: the style paints; 1: owner-drawn style, still painted by the style; 2: the hooks paint.
    // False (nothing changed) for a type outside 0 .. 2.
    bool EnableDraw(int type);
    int drawType() const { return m_nDrawType; }
    bool ownerDrawStyle() const { return m_ownerDrawStyle; }

    // The control colour (kNoTabColor: none); redraws.
    void SetBkgndColor(std::uint32_t color);
    std::uint32_t bkgndColor() const { return m_crBack; }

protected:
    virtual void DrawItem(const DrawItemStruct& item);
    virtual void DrawMainBorder(const DrawItemStruct& item);
    virtual void DrawItemBorder(const DrawItemStruct& item);
    virtual std::uint32_t GetTabColor(bool selected) const;
    virtual std::uint32_t GetTabTextColor(bool selected) const;

    // Sets the owner-drawn style as the window is attached (the design's PreSubclassWindow).
    virtual void PreSubclassWindow();

    void paintEvent(QPaintEvent* event) override;
    // Two pixels above the tabs, for the selected one to rise into.
    QSize tabSizeHint(int index) const override;
    static constexpr int kSelectedRise = 2;

    std::uint32_t m_crBack = kNoTabColor;
    int m_nDrawType = 0;
    bool m_ownerDrawStyle = false;
};
