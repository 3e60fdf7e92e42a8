#include "reruzoziz/ScenarioWindowDoc.h"

namespace reruzoziz {

ScenarioDocument ScenarioWindowDoc::toDocument() const {
    ScenarioDocument d;
    d.options = run->options;
    d.senderLines = sender->lines();
    d.receiverLines = receiver->lines();
    return d;
}

void ScenarioWindowDoc::load(const ScenarioDocument& document) {
    run->options = document.options;
    sender->setLines(document.senderLines);
    receiver->setLines(document.receiverLines);
}

}  // namespace reruzoziz
