// The law editor (dialog 198, "Flowmill V2 - Edit Laws"): one of the block's three law lists
// edited in a working copy (New, Rename, Copy, Delete, type, parameters, dragging), saved into
// the block by "Save" and handed to the caller by OK. GUI thread only.
//
// Callers: CSaisieLoiSecondEd::EditLaws(call), or construct, Prepare(call), exec() and, on
// Accepted, CopyBack(call).
#pragma once
#include "controls/LawListEditor.h"
#include "core/ContextBlock.h"
#include "pages/LawEditorCall.h"
#include "pages/LawListModel.h"

#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <functional>

class CEnTabCtrl;
class CSL2Parameters;
class CSL2Theory;
class CxSkinButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class gxListCtrl;

class CSaisieLoiSecondEd : public QDialog, public LawListEditor {
    Q_OBJECT
public:
    // Control ids of dialog 198.
    static constexpr int kIdList = 3169;
    static constexpr int kIdNew = 3164;
    static constexpr int kIdRename = 3165;
    static constexpr int kIdCopy = 3167;
    static constexpr int kIdDelete = 3168;
    static constexpr int kIdSave = 3170;
    static constexpr int kIdListGroup = 3198;
    static constexpr int kIdLawGroup = 3199;
    static constexpr int kIdTypeLabel = 3201;
    static constexpr int kIdTypeList = 3011;
    static constexpr int kIdTabs = 3200;
    static constexpr int kIdOk = 2856;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdHelp = 9;

    // The editor of `block`'s lists (the program's g_Context); no parent window.
    explicit CSaisieLoiSecondEd(ContextBlock& block = g_Context);
    ~CSaisieLoiSecondEd() override;

    // Runs the editor modally for `call` on `block`; on OK copies the working copy back and
    // answers true with call.selection set (-1: keep the caller's own).
    static bool EditLaws(LawEditorCall& call, ContextBlock& block = g_Context);
    // Caller contract, step by step: the working copy taken from the block, then after OK the
    // copy written back under the law-list lock and the selection handed out.
    void Prepare(const LawEditorCall& call);
    void CopyBack(LawEditorCall& call) const;

    // Yes/No questions with the product caption (true: Yes); tests script it.
    using Question = std::function<bool(const QString& text)>;
    void setQuestion(Question ask) { m_askYesNo = std::move(ask); }

    // ---- LawListEditor (the law list renames in the working copy) ----
    LawList& editedLaws() override { return m_Laws.laws(); }
    void UpdateButtons() override;

    // ---- What the pages use ----
    void RefreshLawRow(int row);
    void SetEditLock(bool locked);
    LawListModel& workingCopy() { return m_Laws; }
    LawListKind listKind() const { return m_Laws.listKind(); }
    int selectedIndex() const { return m_nSelected; }
    // The type list's current row (the kind the pages show), -1 for none.
    int typeSelection() const;
    QString typeText() const;
    // Where a page's top-left corner goes, in the editor's client area.
    QPoint pageOrigin() const { return m_PageOrigin; }
    bool pagesLocked() const { return m_bPagesLocked != 0; }
    int currentTab() const { return m_nCurrentTab; }
    CSL2Parameters* parametersPage() const { return m_pParameters; }
    CSL2Theory* theoryPage() const { return m_pTheory; }

    // ---- Commands and notifications (public so the pages and tests reach them) ----
    void OnNewLaw();
    void OnRename();
    void OnCopy();
    void OnDelete();
    void OnSave();
    void OnOK();
    void OnCancel();
    void OnHelp();
    void OnSelchangeTypeList();
    void OnTabChange(int tab);
    // A row became selected in the list.
    void OnItemSelected(int row);
    // Dragging a row: start on `row`, pointer moves and the release, in global coordinates.
    bool OnBeginDrag(int row);
    void OnDragMove(const QPoint& globalPos);
    void OnDragEnd(const QPoint& globalPos);
    bool isDragging() const { return m_bDragging; }
    int dropIndex() const { return m_nDropIndex; }

    // Caller-set state: the result selection (in: the caller's law, out: see OnOK) and the help
    // page's origin.
    std::int32_t m_nResultSelection = -1;
    std::uint8_t m_bFromGenerator = 0;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void FillLawList();
    void RefreshSelection();
    void SetLawKind(int kind);
    void ShowTab(int tab);
    void selectRow(int row);
    void writeRow(int row);
    void setDropHighlight(int row);
    LawList& savedList() const { return lawListOf(m_Block, m_Laws.listKind()); }
    bool ask(const QString& text);

    ContextBlock& m_Block;
    LawListModel m_Laws;
    std::int32_t m_nSelected = 0;
    std::uint8_t m_bPagesLocked = 0;
    std::uint8_t m_bTheoryPage = 0;
    std::int32_t m_nCurrentTab = 0;
    bool m_bInitDone = false;
    QPoint m_PageOrigin;
    Question m_askYesNo;

    // Drag state.
    bool m_bDragging = false;
    int m_nDragIndex = -1;
    int m_nDropIndex = -1;
    int m_nPressRow = -1;
    QPoint m_PressPos;
    QLabel* m_pDragImage = nullptr;

    gxListCtrl* m_List = nullptr;
    QPushButton* m_BtnNew = nullptr;
    QPushButton* m_BtnRename = nullptr;
    QPushButton* m_BtnCopy = nullptr;
    QPushButton* m_BtnDelete = nullptr;
    CxSkinButton* m_BtnSave = nullptr;
    QGroupBox* m_ListGroup = nullptr;
    QGroupBox* m_LawGroup = nullptr;
    QLabel* m_TypeLabel = nullptr;
    QComboBox* m_TypeList = nullptr;
    CEnTabCtrl* m_Tab = nullptr;
    QPushButton* m_BtnOk = nullptr;
    QPushButton* m_BtnCancel = nullptr;
    QPushButton* m_BtnHelp = nullptr;
    CSL2Parameters* m_pParameters = nullptr;
    CSL2Theory* m_pTheory = nullptr;
};
