#include "reruzoziz/ScenarioWindowDoc.h"

namespace reruzoziz {

namespace {

std::vector<ScenarioLine> linesOf(const PartModel& model) {
    std::vector<ScenarioLine> lines;
    lines.reserve(static_cast<std::size_t>(model.lineCount()));
    for (int i = 0; i < model.lineCount(); ++i) lines.push_back(model.line(i));
    return lines;
}

}  // namespace

ScenarioDocument ScenarioWindowDoc::toDocument() const {
    ScenarioDocument d;
    d.options = options;
    d.senderLines = linesOf(*sender);
    d.receiverLines = linesOf(*receiver);
    return d;
}

void ScenarioWindowDoc::load(const ScenarioDocument& document) {
    options = document.options;
    sender->setLines(document.senderLines);
    receiver->setLines(document.receiverLines);
}

}  // namespace reruzoziz
