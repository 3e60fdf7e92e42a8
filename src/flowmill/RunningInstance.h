// What a second start does to the instance that runs already ("-STOP", "-UNLOAD"), and the
// Automation Tool menu's commands on the automation tool. Main (GUI) thread.
#pragma once
#include <QString>
#include <string>

// The presence name of this program: FLOWMILL_PRESENCE_NAME when set (test runs beside each
// other and beside a user's instance), else the designed one.
QString FlowmillPresenceName();

// "-STOP" (SIGUSR1) or "-UNLOAD" (SIGKILL) to every instance of our user and presence name
// (GetInstanceTasks), once each. Returns the exit code: 0 after the action, 1 when no instance
// runs, none could be signalled, or an instance address of our user could not be reached (each
// is traced).
int StopOrUnloadRunningInstance(bool unload);

// "&Open the Automation Tool ...": starts `path` without arguments when it is an existing
// executable file, else message 161. Run as root for a user (PKEXEC_UID, SUDO_UID), the tool
// runs as that user. False when nothing was started.
bool OpenAutomationTool(const std::string& path);
// "&Close the Automation Tool" and "&Bring the Automation Tool to the Top": a "CLOSE" or "RAISE"
// line on the tool's presence socket, when the tool registered itself.
void CloseAutomationTool();
void BringAutomationToolToTop();
