// The dialogs the two address pages open that later parts of the program provide (the
// generator, interface, export and Automatic-mode dialogs) and the file chooser. Until one is
// installed its call answers Cancel; the file chooser defaults to the Qt file dialog. Tests
// install their own. GUI thread.
#pragma once
#include <QString>
#include <functional>
#include <optional>

class QWidget;
struct ExportSettings;

namespace pagehooks {

// An open-kind file dialog: title, initial file; the chosen path or nothing on Cancel.
using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& initial)>;
// A dialog on one connection row of a side: true on OK (it wrote the record).
using RowDialog = std::function<bool(QWidget* parent, bool receiverSide, int row)>;
// The export dialog on the side's settings: true on OK.
using ExportDialog = std::function<bool(QWidget* parent, ExportSettings& settings)>;
// A page-wide dialog (the Automatic mode's parameters): true on OK.
using PageDialog = std::function<bool(QWidget* parent)>;

void setFileChooser(FileChooser chooser);  // empty: the Qt file dialog
void setGeneratorDialog(RowDialog dialog);
void setInterfaceDialog(RowDialog dialog);
void setExportDialog(ExportDialog dialog);
void setAutomaticDialog(PageDialog dialog);

std::optional<QString> chooseFile(QWidget* parent, const QString& title, const QString& initial);
bool runGeneratorDialog(QWidget* parent, bool receiverSide, int row);
bool runInterfaceDialog(QWidget* parent, bool receiverSide, int row);
bool runExportDialog(QWidget* parent, ExportSettings& settings);
bool runAutomaticDialog(QWidget* parent);

}  // namespace pagehooks
