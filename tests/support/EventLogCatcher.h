// The system log of the programs a test starts: a socket of the test that they write their
// entries to in place of syslog (FLOWMILL_TEST_EVENT_LOG). Test code only.
#pragma once
#include "platform/UniqueFd.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace fmtest {

class EventLogCatcher {
public:
    EventLogCatcher();
    // Makes the programs started with `env` write their entries here.
    void pointAtThis(QProcessEnvironment& env) const;
    // Every entry received so far ("FlowmillV2: text"), in order, waiting `ms` for more.
    QStringList entries(int ms = 0);

private:
    platform::UniqueFd m_fd;
    QString m_name;
    QStringList m_entries;
};

}  // namespace fmtest
