/*
 * Keeps a table of named render functions and turns each entry into PNG files. Registrations fill
 * the table before main() runs; renderAll() then walks it and gives each function a FileShooter of
 * its own. The function asks for a stage, puts its controls on it and calls shot(), which checks
 * the captions if wanted and saves the picture. The shooter owns the stage, so the widgets on it
 * live until the next stage() call or the end of that entry. Its counters are added up afterwards,
 * and a failure in one entry does not stop the others.
 */
#include "Gallery.h"

#include "CaptionCheck.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>

namespace gallery {

namespace {
// The map is built on the first call, so registrations from static initialisers in other source
// files work in whatever order those run; a map at namespace scope might not exist yet.
std::map<std::string, RenderFn>& registry() {
    static std::map<std::string, RenderFn> controls;
    return controls;
}

// The pages and dialogs of the traffic program among the gallery's entries (the others show
// single controls, some on purpose too narrow, or the automation tool, whose panels have their own check).
bool isPageOrDialog(const std::string& control) {
    // Names must equal the registered ones exactly. A page missing here is still rendered, but its
    // captions go unchecked without any message.
    static const std::set<std::string> kPages = {
        "aboutdlg",          "autoreceiverstats", "autosenderstats",   "choosecolumns",         "configautocomplete",
        "configcnx",         "configdisplay",     "configtcpip",       "downloadremote",        "exportsenderstats",
        "filetransfer",      "flowmilldlg",       "forewarnings",      "helpwait",              "info",
        "monoormulti",       "parameterautomatic", "parameterunitary", "receiveconnection",     "receiver",
        "roleselection",     "saisieloiseconded", "selectipaddr",      "senderparameters",      "senderstatistics",
        "sl2parameters",     "sl2theory",         "startconnection",   "startingmodeselection", "throughput"};
    return kPages.count(control) != 0;
}

class FileShooter final : public Shooter {
public:
    FileShooter(QString outDir, QString control, bool checkCaptions)
        : m_outDir(std::move(outDir)), m_control(std::move(control)), m_checkCaptions(checkCaptions) {}

    QWidget& stage(int width, int height) override {
        // Deletes the previous stage and all its children, so references to widgets on it end
        // here.
        m_stage = std::make_unique<QWidget>();
        m_stage->setAutoFillBackground(true);
        m_stage->setFixedSize(width, height);
        m_stage->show();
        m_stage->activateWindow();
        QElapsedTimer waited;
        waited.start();
        // Activation arrives through the event loop and may never come; after two seconds the
        // stage is used as it is.
        while (!m_stage->isActiveWindow() && waited.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return *m_stage;
    }

    void focus(QWidget& w) override {
        // The window is activated first because a widget receives the keyboard focus only in an
        // active window.
        w.window()->activateWindow();
        w.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    void shot(const QString& state) override {
        // A shot before any stage() call writes nothing and makes renderAll() return -1.
        if (!m_stage) {
            m_failed = true;
            return;
        }
        // Delivers pending layout and paint events first, so the caption check and the picture see
        // the same finished state.
        QApplication::processEvents();
        if (m_checkCaptions) {
            for (const QString& c : cutCaptions(m_stage.get())) {
                std::fprintf(stderr, "%s-%s: %s\n", qPrintable(m_control), qPrintable(state), qPrintable(c));
                ++m_cut;
            }
        }
        // For example, control configcnx in state sender gives configcnx-sender.png. A state used
        // twice overwrites its first picture, yet both count as written.
        const QString file = QDir(m_outDir).filePath(m_control + QLatin1Char('-') + state + QStringLiteral(".png"));
        if (m_stage->grab().toImage().save(file, "PNG")) {
            ++m_written;
        } else {
            std::fprintf(stderr, "flowmill-gallery: cannot write %s\n", qPrintable(file));
            m_failed = true;
        }
    }

    int written() const { return m_written; }
    bool failed() const { return m_failed; }
    int cut() const { return m_cut; }

private:
    QString m_outDir;
    QString m_control;
    bool m_checkCaptions;
    int m_cut = 0;
    std::unique_ptr<QWidget> m_stage;
    int m_written = 0;
    bool m_failed = false;
};
}  // namespace

bool registerControl(const char* control, RenderFn render) {
    // A second registration under the same name replaces the first.
    registry()[control] = std::move(render);
    return true;
}

int renderAll(const QString& outDir, bool checkCaptions, int* cutCount) {
    int total = 0;
    int cut = 0;
    bool failed = false;
    for (const auto& [name, render] : registry()) {
        FileShooter shooter(outDir, QString::fromStdString(name), checkCaptions && isPageOrDialog(name));
        render(shooter);
        total += shooter.written();
        cut += shooter.cut();
        failed = failed || shooter.failed();
    }
    // Set even when a picture failed; it is 0 when no check was asked for.
    if (cutCount != nullptr) *cutCount = cut;
    return failed ? -1 : total;
}

}  // namespace gallery
