// The law editor's "Law Parameters" page (dialog 226): the two parameters of the selected law,
// checked and stored into the editor's working copy, its range, and the explanations of what
// the law generates. While a parameter is invalid the page locks the editor. GUI thread only.
#pragma once
#include <QString>
#include <QWidget>
#include <cstdint>

class CInput;
class CSaisieLoiSecondEd;
class CXHTMLStatic;
class QGroupBox;
class QLabel;
class QPushButton;

class CSL2Parameters : public QWidget {
    Q_OBJECT
public:
    // Control ids of dialog 226.
    static constexpr int kIdP1Label = 3225, kIdP2Label = 3226;
    static constexpr int kIdP1 = 3162, kIdP2 = 3163;
    static constexpr int kIdP1Note = 3234, kIdP2Note = 3235;
    static constexpr int kIdRangeLabel = 3237, kIdRange = 3238, kIdError = 3254;
    static constexpr int kIdInfoGroup = 3236, kIdExplanation = 3229;
    static constexpr int kIdPercent = 3251, kIdPercentile = 3253;
    static constexpr int kIdProbabilityLabel = 3241, kIdK = 3239, kIdProbability = 3230;
    static constexpr int kIdCumulativeLabel = 3248;
    static constexpr int kIdFromCaption = 3250, kIdN1 = 3240, kIdEqualCaption = 3231, kIdPercent1 = 3242,
                         kIdChoose1 = 2051, kIdFirst = 3243;
    static constexpr int kIdFrom = 3249, kIdN2 = 3245, kIdInfinityCaption = 3244, kIdPercent2 = 3246,
                         kIdChoose2 = 2052, kIdSecond = 3247;
    static constexpr int kIdRestoreDefaults = 3168;
    static constexpr int kIdParameterGroup = 3232;

    // Created as a child of the editor at its page origin, hidden.
    explicit CSL2Parameters(CSaisieLoiSecondEd* editor);

    // Shows the selected law for the type list's kind, checks and stores it, and explains it.
    void Refresh();
    void SetupForKind(int kind);
    // Checks the two fields; the editor is locked exactly while one is invalid. True when valid.
    bool Validate();
    void StoreParameters(int kind);
    void ShowRange();
    void UpdateExplanations();
    void OnRestoreDefaults();
    void OnChangeP1();
    void OnChangeP2();

    std::uint8_t m_bShowDefaults = 0;
    std::uint8_t m_bP1Invalid = 0;
    std::uint8_t m_bP2Invalid = 0;
    std::uint8_t m_bShrunk = 0;
    QString m_strP1;
    QString m_strP2;

private:
    void OnChangeParameter(CInput* field);
    void loadFields();
    void markField(CInput* field, bool invalid, bool wasInvalid);
    void showExplanationRows(bool probability, bool others);

    CSaisieLoiSecondEd* m_pEditor;
    int m_nBoxHeight = 0;  // designed height of the main explanation, pixels
    int m_nTaken = 0;      // height the box gave up at the last update

    QLabel* m_P1Label = nullptr;
    QLabel* m_P2Label = nullptr;
    CInput* m_P1 = nullptr;
    CInput* m_P2 = nullptr;
    QLabel* m_P1Note = nullptr;
    QLabel* m_P2Note = nullptr;
    QLabel* m_RangeLabel = nullptr;
    CXHTMLStatic* m_Range = nullptr;
    CXHTMLStatic* m_Error = nullptr;
    QGroupBox* m_InfoGroup = nullptr;
    CXHTMLStatic* m_Explanation = nullptr;
    CInput* m_Percent = nullptr;
    CXHTMLStatic* m_Percentile = nullptr;
    QLabel* m_ProbabilityLabel = nullptr;
    CInput* m_K = nullptr;
    CXHTMLStatic* m_Probability = nullptr;
    QLabel* m_CumulativeLabel = nullptr;
    CXHTMLStatic* m_FromCaption = nullptr;
    CInput* m_N1 = nullptr;
    CXHTMLStatic* m_EqualCaption = nullptr;
    CInput* m_Percent1 = nullptr;
    CXHTMLStatic* m_Choose1 = nullptr;
    CXHTMLStatic* m_First = nullptr;
    QLabel* m_From = nullptr;
    CInput* m_N2 = nullptr;
    CXHTMLStatic* m_InfinityCaption = nullptr;
    CInput* m_Percent2 = nullptr;
    CXHTMLStatic* m_Choose2 = nullptr;
    CXHTMLStatic* m_Second = nullptr;
    QPushButton* m_RestoreDefaults = nullptr;
};
