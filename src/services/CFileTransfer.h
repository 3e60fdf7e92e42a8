// The File Downloading dialog (dialog 138): port, remote host, remote and local file; Start runs
// FileDownloadThread, which the dialog owns. While it is open the serving thread is stopped;
// OK and Cancel start it again. GUI thread only.
#pragma once
#include "controls/AddressHistory.h"
#include "services/FileDownload.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <memory>
#include <thread>

class CACEdit;
class CMyEdit;
class CSxGroupBox;
class CxSkinButton;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CFileTransfer : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStart = 15281;
    static constexpr int kStop = 15291;
    static constexpr int kBrowse = 15251;
    static constexpr int kHost = 15261;
    static constexpr int kPort = 15301;
    static constexpr int kLocalFile = 15241;
    static constexpr int kRemoteFile = 15221;
    static constexpr int kProgress = 15271;
    static constexpr int kHelp = 3;

    explicit CFileTransfer(QWidget* parent = nullptr);
    ~CFileTransfer() override;

    // The opening: fills the fields, stops the serving thread. False when the dialog closed
    // again at once (126, 127).
    bool OnInitDialog();

    virtual bool ValidateAndStore();
    virtual void UpdateStartButton();
    virtual void EnableFields(bool enable);
    virtual void FillFields();
    virtual void OnHelpButton();

    void OnStart();
    void OnStop();
    void OnBrowse();
    void OnPortChange();
    void ResolveHost(bool force);
    // The end of a download (the thread's last report). Progress 0, fields, OK and Cancel back.
    void ResetControls();
    void OnDownloadDone();
    void OnOK();
    void OnCancel();

    bool hostInvalid() const { return m_bHostInvalid != 0; }
    const AddressHistory& hostList() const { return m_hostList; }
    // The thread ended and was joined (tests and the destructor).
    void waitForDownload();

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class View;
    void closeWith(int result);
    bool nameTooLong(const QLineEdit* field) const;
    void paintStop(bool navy);
    void appendHostHistory();

    CSxGroupBox* m_remoteGroup = nullptr;     // 16121
    CSxGroupBox* m_portGroup = nullptr;       // 16191
    QPushButton* m_browse = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    CxSkinButton* m_stop = nullptr;
    QPushButton* m_start = nullptr;
    CACEdit* m_host = nullptr;
    CMyEdit* m_port = nullptr;
    QLineEdit* m_local = nullptr;
    QLineEdit* m_remote = nullptr;
    QProgressBar* m_progress = nullptr;
    AddressHistory m_hostList;
    std::uint8_t m_bHostInvalid = 1;
    std::unique_ptr<View> m_view;
    std::jthread m_thread;   // the download; joined before the view goes
};

// The dialog that started the running download; null otherwise. GUI thread.
extern QPointer<CFileTransfer> g_pFileTransferDlg;
// The file fields as the Start button last saw them with a valid port and host. GUI thread.
extern char g_DownloadRemotePath[260];
extern char g_DownloadLocalPath[260];
