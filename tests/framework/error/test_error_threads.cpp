// The client API is called from the application's threads: each has a tree of its own.
#include "error/KErrorHandler.h"
#include "error/KErrorReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Four threads each report a root error and a cascade on top of it, with codes made from the
// thread's number: thread 2 must end with 300 and 301.
TEST(ErrorTreeThreads, ConcurrentFailuresStayApart)
{
    const int kThreads = 4;
    std::atomic<int> ready {0};
    std::vector<int> roots(kThreads, -1);
    std::vector<int> lasts(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ready, &roots, &lasts] {
            ++ready;
            // Spinning until all four have arrived makes the reporting loops overlap.
            while (ready < kThreads) {
            }
            for (int round = 0; round < 1000; ++round) {
                KReportRootWithText(100 * (t + 1), "root", __LINE__, nullptr);
                KReportCascadeWithText(100 * (t + 1) + 1, "up", __LINE__, nullptr);
            }
            // The codes are read inside the thread because GetInstance answers for the calling
            // thread; separate slots need no lock.
            roots[t] = KErrorHandler::GetInstance()->GetRootErrorCode();
            lasts[t] = KErrorHandler::GetInstance()->GetErrorCodeAt(1);
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(roots[t], 100 * (t + 1));
        EXPECT_EQ(lasts[t], 100 * (t + 1) + 1);
    }
    // Runs after the joins; an index of -1 means an empty tree.
    KErrorHandler::DestroyAll();
    EXPECT_EQ(KErrorHandler::GetInstance()->GetLastIndex(), -1);
}
