// FlowmillV2's entry point.
#include "flowmill/FlowmillProgram.h"

#include <QApplication>
#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // numbers are written with a dot
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return RunFlowmill(app, arguments);
}
