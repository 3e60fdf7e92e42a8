/*
 * Keeps one replaceable callback per dialog, so the pages can open dialogs without depending on
 * the code that implements them. A setter stores the callback, and the matching run function or
 * chooseFile calls it with its own arguments. The slots are plain globals without a lock, so
 * setting and calling belong on one thread.
 */
#include "pages/PageHooks.h"

#include <QFileDialog>

namespace pagehooks {
namespace {

FileChooser g_fileChooser;
RowDialog g_generatorDialog;
RowDialog g_interfaceDialog;
ExportDialog g_exportDialog;
PageDialog g_automaticDialog;

}  // namespace

// Passing an empty function removes the installed one.
void setFileChooser(FileChooser chooser) { g_fileChooser = std::move(chooser); }
void setGeneratorDialog(RowDialog dialog) { g_generatorDialog = std::move(dialog); }
void setInterfaceDialog(RowDialog dialog) { g_interfaceDialog = std::move(dialog); }
void setExportDialog(ExportDialog dialog) { g_exportDialog = std::move(dialog); }
void setAutomaticDialog(PageDialog dialog) { g_automaticDialog = std::move(dialog); }

std::optional<QString> chooseFile(QWidget* parent, const QString& title, const QString& initial) {
    // An installed chooser's answer is returned unchanged, even an empty path.
    if (g_fileChooser) return g_fileChooser(parent, title, initial);
    // The design's "overwrite prompt" flag has no effect on an open-kind dialog.
    const QString path = QFileDialog::getOpenFileName(parent, title, initial, QStringLiteral("All files (*)"));
    // The Qt dialog reports Cancel as an empty string, which becomes nullopt here.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

bool runGeneratorDialog(QWidget* parent, bool receiverSide, int row) {
    // The slot is tested first because calling an empty std::function throws bad_function_call.
    return g_generatorDialog && g_generatorDialog(parent, receiverSide, row);
}

bool runInterfaceDialog(QWidget* parent, bool receiverSide, int row) {
    return g_interfaceDialog && g_interfaceDialog(parent, receiverSide, row);
}

bool runExportDialog(QWidget* parent, ExportSettings& settings) {
    return g_exportDialog && g_exportDialog(parent, settings);
}

bool runAutomaticDialog(QWidget* parent) { return g_automaticDialog && g_automaticDialog(parent); }

}  // namespace pagehooks
