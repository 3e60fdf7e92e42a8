// A page's Browse run with two chosen files: one that a record's 260-byte file field holds whole
// (259 bytes), then one of fewer characters but more bytes. Test code only.
#pragma once
#include "core/Messages.h"
#include "pages/PageHooks.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fmtest {

inline const std::string kFittingFile = "/tmp/" + std::string(254, 'a');

// Runs `browse` once per file; the message boxes it showed.
inline std::vector<std::string> browseFittingThenLong(const std::function<void()>& browse) {
    std::vector<std::string> boxes;
    SetMessageBoxSink([&](const std::string& text, MessageIcon) { boxes.push_back(text); });
    std::string accented = "/tmp/";
    while (accented.size() < 260) accented += "\xC3\xA9";
    for (const std::string& chosen : {kFittingFile, accented}) {
        pagehooks::setFileChooser([&](QWidget*, const QString&, const QString&) {
            return std::optional<QString>(QString::fromStdString(chosen));
        });
        browse();
    }
    pagehooks::setFileChooser({});
    SetMessageBoxSink(nullptr);
    return boxes;
}

}  // namespace fmtest
