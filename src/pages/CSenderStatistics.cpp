#include "pages/CSenderStatistics.h"

#include "engine/stats/RuntimeStatisticsRows.h"

CSenderStatistics::CSenderStatistics(QWidget* parent, SenderStarter starter)
    : QWidget(parent), m_starter(std::move(starter)) {}

CSenderStatistics::~CSenderStatistics() = default;

int CSenderStatistics::StartStopConnection(int cnx) { (void)cnx; return 0; }
void CSenderStatistics::startStopForScheduler(int cnx) { (void)cnx; }
void CSenderStatistics::RefreshConnection(int cnx) { (void)cnx; }
void CSenderStatistics::refreshConnectionAs(int cnx, std::int32_t status) { (void)cnx, (void)status; }
void CSenderStatistics::RefreshStatistics(bool all) { (void)all; }
void CSenderStatistics::ResetStartButton(int cnx) { (void)cnx; }
void CSenderStatistics::UpdateFromConfig() {}
void CSenderStatistics::UpdateExportButtons() {}
void CSenderStatistics::SetExportState(int state) { (void)state; }
void CSenderStatistics::OnExportStart() {}
void CSenderStatistics::OnExportStop() {}
void CSenderStatistics::OnExportParameters() {}
void CSenderStatistics::OnStartAll() {}
void CSenderStatistics::OnStopAll() {}
void CSenderStatistics::StartAutomatic() {}
void CSenderStatistics::OnResetDisplay() {}
void CSenderStatistics::OnClearOnStop() {}
void CSenderStatistics::OnTimer() {}
void CSenderStatistics::enableRowButton(int cnx, bool enable) { (void)cnx, (void)enable; }
void CSenderStatistics::setRowButtonText(int cnx, const QString& text) { (void)cnx, (void)text; }
void CSenderStatistics::enableStopAllConnections(bool enable) { (void)enable; }
