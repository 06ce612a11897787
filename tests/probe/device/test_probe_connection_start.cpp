// The first attempt of the process to reach the timing board runs at once; one made by a
// connection built later waits a second. Its own program: the rule holds once per process.

#include "probe_connection_support.h"

namespace {

class ProbeConnectionStart : public ProbeConnectionTest {
};

TEST_F(ProbeConnectionStart, OnlyTheProcesssFirstAttemptRunsAtOnce)
{
    Start();
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, Tick(1));
    EXPECT_TRUE(meta_->IsConnected());

    // A graph built anew.
    Start();
    EXPECT_EQ(0, Tick(990));
    EXPECT_FALSE(meta_->IsConnected());
    EXPECT_EQ(0, Tick(20));
    EXPECT_TRUE(meta_->IsConnected());
    testing::internal::GetCapturedStdout();
}

}
