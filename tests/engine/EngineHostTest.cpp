/*
 * Checks that calls made through Host() on a worker thread reach the recording host in order, with
 * the row and run generation they were given. The inner scope bounds the recorder's life, so the
 * last call runs with none installed.
 */
#include "RecordingEngineHost.h"
#include "engine/stats/RuntimeRecords.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(EngineHost, CallsReachTheInstalledHostWithTheirGeneration) {
    {
        RecordingEngineHost host;
        const std::uint32_t gen = BeginSenderRun(2);
        std::thread worker([gen] {
            Host().refreshSenderConnection(2, gen);
            Host().exportErrorLine(Side::Sender, 2, "Fmill:No connection could be made", gen);
            Host().resetSenderStartButton(2, gen);
        });
        // Joining first makes sure the three calls are recorded before the list is copied.
        worker.join();
        const auto calls = host.calls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].op, "refreshSenderConnection");
        EXPECT_EQ(calls[1].text, "Fmill:No connection could be made");
        EXPECT_EQ(calls[2].op, "resetSenderStartButton");
        for (const HostCallRecord& c : calls) {
            EXPECT_EQ(c.n, 2);
            EXPECT_EQ(c.generation, SenderRunGeneration(2));
        }
        // A restart makes the earlier run's calls recognisable as stale.
        BeginSenderRun(2);
        EXPECT_NE(calls[0].generation, SenderRunGeneration(2));
    }
    Host().refreshSenderConnection(1, 0);  // no host installed: nothing happens
}

}  // namespace
