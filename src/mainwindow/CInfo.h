// The information window (dialog 165): a top-level window showing the page
// "AutomationToolInfo.html" of the suite's documents, which tells what the automation tool is for.
// Made on the first request and kept for the program's life; closing it only hides it. GUI thread.
#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

class QTextBrowser;

// What a click on a link of the page does. Pure.
enum class InfoLinkAction { Anchor, OpenOutside, Nothing };
// `link` as the view reports it; `page` is the page shown (a link to a place in it is an anchor).
InfoLinkAction infoLinkAction(const QUrl& link, const QUrl& page);

class CInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthDu = 538;
    static constexpr int kHeightDu = 356;

    // A window for the HTML file `page` (full path); `parent` is the main dialog.
    explicit CInfo(const QString& page, QWidget* parent = nullptr);

    QTextBrowser* view() const { return m_pView; }
    const QString& pagePath() const { return m_strPage; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void fitView();
    void onLinkClicked(const QUrl& link);

    QString m_strPage;
    QTextBrowser* m_pView = nullptr;
};

// The one information window (null before the first request, and after its parent went).
extern QPointer<CInfo> pCInfo;

// The page among the suite's documents: "<documents folder>/AutomationToolInfo.html".
QString automationInfoPage();

// OnShowAutomationInfo: shows the window, making it on first use for `page` with `mainDlg`
// as parent; a window that exists is restored and shown where it was.
void OnShowAutomationInfo(QWidget* mainDlg, const QString& page = automationInfoPage());
