// The user guide beside the program: rendered at build time from its HTML source to
// "FlowmillV2Standard_UserGuide.pdf" with the table of its help pages, and the install step that
// writes that table, the guide's date and the version server's settings into the system-scope
// settings that help and the version check read. GUI thread (the rendering needs fonts).
#pragma once
#include <QString>
#include <vector>

struct HelpPageEntry {
    QString name;  // the help key, "HELP-MENU" ...
    int page = 0;  // 1-based page of the guide
};

// Renders `html` to `pdfPath` (A4, one section per help key, each starting on a new page).
// Returns the page of every anchor named "HELP-..." in document order; empty when the PDF could
// not be written.
std::vector<HelpPageEntry> renderUserGuide(const QString& html, const QString& pdfPath);

// The page table beside the guide: one "NAME=page" line per entry. False when not written.
bool writeHelpPageTable(const QString& path, const std::vector<HelpPageEntry>& pages);
// Entries of a page table file; lines that are not "NAME=page" with a page of 1 or more are skipped.
std::vector<HelpPageEntry> readHelpPageTable(const QString& path);

// The install step: in the system-scope settings of FlowmillV2 (read by every user), section "Help"
// gets "AcroReadInfo" (the guide's last-write date, UTC, yyyyMMdd), one value per page, and
// "SupportAddress" and "WebSite" empty where absent (the addresses the help messages give);
// section "Settings" gets VersionServerAddress, VersionServerPort ("21") and VersionServerLogin
// where they are absent (empty: no server is known); with `programFolder`, the product key gets
// FMV2Path and ReruzozizPath of the programs in that folder. The file is made readable by every
// user. The server's password lives apart, in a file readable by its owner only
// (kVersionSecretsProgram); a password found in the shared file is moved there. Returns "" on
// success, else what failed.
QString installSystemSettings(const QString& guidePath, const std::vector<HelpPageEntry>& pages,
                              const QString& programFolder = {});
