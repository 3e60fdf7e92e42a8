#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace gallery {

namespace {
std::map<std::string, RenderFn>& registry() {
    static std::map<std::string, RenderFn> controls;
    return controls;
}

class FileShooter final : public Shooter {
public:
    FileShooter(QString outDir, QString control) : m_outDir(std::move(outDir)), m_control(std::move(control)) {}

    QWidget& stage(int width, int height) override {
        m_stage = std::make_unique<QWidget>();
        m_stage->setAutoFillBackground(true);
        m_stage->setFixedSize(width, height);
        m_stage->show();
        m_stage->activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!m_stage->isActiveWindow() && waited.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return *m_stage;
    }

    void focus(QWidget& w) override {
        w.window()->activateWindow();
        w.setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    void shot(const QString& state) override {
        if (!m_stage) {
            m_failed = true;
            return;
        }
        QApplication::processEvents();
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

private:
    QString m_outDir;
    QString m_control;
    std::unique_ptr<QWidget> m_stage;
    int m_written = 0;
    bool m_failed = false;
};
}  // namespace

bool registerControl(const char* control, RenderFn render) {
    registry()[control] = std::move(render);
    return true;
}

int renderAll(const QString& outDir) {
    int total = 0;
    bool failed = false;
    for (const auto& [name, render] : registry()) {
        FileShooter shooter(outDir, QString::fromStdString(name));
        render(shooter);
        total += shooter.written();
        failed = failed || shooter.failed();
    }
    return failed ? -1 : total;
}

}  // namespace gallery
