// Reruzoziz: the automation tool's entry.
#include "automaton/ReruzozizApp.h"
#include "reruzoziz/WindowHost.h"
#include "widgets/ProgramIcons.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("LC_NUMERIC", "C", 1);
    // Taken before Qt removes the options it knows from argv.
    const std::string commandLine = reruzoziz::joinArguments(argc, argv);
    reruzoziz::CReruzozizApp& tool = reruzoziz::theApp();
    // A command line that ends the tool needs no display.
    if (!tool.InitCommandLine(commandLine)) return tool.m_exitCode;

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    app.setQuitOnLastWindowClosed(true);
    QApplication::setWindowIcon(controls::programIcon());
    int code = 0;
    {
        reruzoziz::WindowHost host(tool);
        if (tool.InitWindows(host) == reruzoziz::StartOutcome::Run) code = app.exec();
        tool.ExitInstance();
    }
    return code;
}
