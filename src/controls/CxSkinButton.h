// The program's owner-drawn push button: faces from up to six pictures or a plain colour, hover
// and pressed looks, check-box and radio behaviour, and EnableButton, which on the main window's
// Start and Stop buttons recomputes both buttons from the program's state. GUI thread only,
// except EnableButton, which any thread may call.
#pragma once
#include "widgets/ColorRef.h"
#include "core/MainButtons.h"

#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <atomic>
#include <cstdint>
#include <functional>

class CxSkinButton : public QPushButton {
    Q_OBJECT
public:
    explicit CxSkinButton(QWidget* parent = nullptr);
    ~CxSkinButton() override;

    // Button types (m_nType).
    static constexpr int kPush = 0;
    static constexpr int kCheckBox = 2;
    static constexpr int kRadio = 4;

    // The type a Win32 button style gives: check-box styles 2, radio styles 4, else 0.
    static int typeFromStyle(std::uint32_t style);
    // The pre-subclass hook: takes the type from the button's designed style.
    void PreSubclassWindow(std::uint32_t style);

    // Loads the pictures of resource ids (0 = none; the disabled picture defaults to the normal
    // one), clamps the draw mode to 0..2 and the focus margin to 0 and up; a mask shapes the
    // window and, with draw mode 0, sizes it.
    void SetSkin(int normal, int down, int over, int disabled, int focus, int mask,
                 std::int16_t drawMode, std::int16_t border, std::int16_t focusMargin);
    // Caption and face colours; the previous value is returned, nothing is repainted.
    controls::ColorRef SetTextColor(controls::ColorRef color);
    controls::ColorRef SetBkColor(controls::ColorRef color);

    // Enables or disables the button; on the main Start or Stop button recomputes both main
    // buttons whatever `enable` is. Nothing happens before start-up ends or after a stop request.
    // Any thread: from another thread it queues itself to the GUI thread, and a burst of calls
    // becomes one update. Returns true, or on the GUI thread for a plain button whether it was
    // disabled before.
    virtual bool EnableButton(bool enable);
    // Enables or disables a main button; the main Stop button's colours follow.
    void EnableMainButton(bool enable);
    // Recomputes the main Start and Stop buttons now. GUI thread.
    static void UpdateMainStartStop();

    // BM_SETCHECK / BM_GETCHECK. Checking a radio unchecks the other radios of its group.
    void SetCheck(bool checked);
    bool GetCheck() const { return m_bChecked != 0; }

    // ---- Wiring the main window makes ----
    static void SetMainButtons(CxSkinButton* start, CxSkinButton* stop);
    // The sender statistics page's "Start All" button (rows 3 to 5 disable it).
    static void SetStartAllConnectionsButton(CxSkinButton* button);
    using MainButtonsSource = std::function<MainButtonsInputs()>;
    // Where UpdateMainStartStop reads the program's state (nullptr: readMainButtonsInputs). The
    // main window installs readMainButtonsInputs completed by FillMainButtonsInputs (engine).
    static void SetMainButtonsSource(MainButtonsSource source);
    // The program's state as this folder can read it: the application flags, the block's modes
    // and the main Start button's busy byte; the receiver page and the counts stay unset.
    static MainButtonsInputs readMainButtonsInputs();
    static CxSkinButton* mainStartButton();
    static CxSkinButton* mainStopButton();
    bool isMainButton() const;

    std::uint8_t m_bChecked = 0;
    std::int32_t m_nType = kPush;
    std::uint8_t m_bHover = 0;
    std::uint8_t m_bTracking = 0;
    QPixmap m_bmpNormal;
    QPixmap m_bmpDown;
    QPixmap m_bmpDisabled;
    QPixmap m_bmpMask;
    QPixmap m_bmpOver;
    QPixmap m_bmpFocus;
    std::int16_t m_nFocusMargin = 0;
    controls::ColorRef m_crText;
    controls::ColorRef m_crFace;
    QRegion m_hRegion;
    std::int32_t m_nBorder = 1;
    std::int16_t m_nDrawMode = 1;
    // The main window's busy byte, kept on the main Start button; the button never reads it.
    std::atomic<std::uint8_t> m_busy{0};
    // Radios answer within their group only (the dialog's group of the designed template).
    int m_radioGroup = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void drawPicture(QPainter& p, const QPixmap& pm) const;
    void drawCaption(QPainter& p, bool disabled) const;
    void uncheckFromGroup();
    static void requestMainUpdate();

    std::atomic<bool> m_wantEnabled{true};
    std::atomic<bool> m_enablePending{false};
};

// The row of the main buttons' table last applied; -1 none. GUI thread.
extern std::int32_t g_MainButtonsState;
