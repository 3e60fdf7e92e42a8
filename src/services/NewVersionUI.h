// The notice of a newer version with its download link and "Don't check new version anymore".
#pragma once
#include <QDialog>
#include <QString>

class CXHTMLStatic;
class QCheckBox;

// The link label's HTML for `link`, which comes from an unauthenticated file: escaped, and an
// anchor only for a clean http or https URL.
QString NewVersionLinkHtml(const QString& link, const QString& title);

class CNewVersionUI : public QDialog {
    Q_OBJECT
public:
    // Dialog 280 in dialog units (MS Sans Serif 8).
    static constexpr int kWidthDu = 280;
    static constexpr int kHeightDu = 170;

    explicit CNewVersionUI(QWidget* parent = nullptr);

    void setHtmlText(const QString& html) { m_HtmlText = html; }
    // False once the box was ticked and OK pressed.
    bool keepChecking() const { return m_bKeepChecking; }

    QCheckBox* checkBox() const { return m_CheckBox; }
    CXHTMLStatic* linkLabel() const { return m_Link; }

    // Initial state (the design's OnInitDialog): runs on each show.
    void OnInitDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnOK();

    QCheckBox* m_CheckBox;
    CXHTMLStatic* m_Thanks;
    CXHTMLStatic* m_Available;
    CXHTMLStatic* m_Link;
    QString m_HtmlText;
    bool m_bKeepChecking = true;
};

// Shows the notice modally for `link`; returns whether to keep checking.
bool ShowNewVersionNotice(const std::string& link);
