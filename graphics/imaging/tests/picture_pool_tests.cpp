// The picture pool's jobs of one piece of work: results taken in any order,
// jobs dropped on the way, all within the pool's memory budget, with
// workers waiting for bytes while the taking thread gives bytes back.

#include "graphics/imaging/picture_pool.h"

#include "platform/graphics32/pixel_buffers.h"

#include <QDeadlineTimer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class PicturePool : public ::testing::Test {
protected:
    void SetUp() override {
        threads_ = TPicturePool::Threads().maxThreadCount();
        budget_ = TPicturePool::MemoryBudget();
        TPicturePool::Threads().setMaxThreadCount(4);
    }
    void TearDown() override {
        TPicturePool::Threads().setMaxThreadCount(threads_);
        TPicturePool::SetMemoryBudget(budget_);
    }
    int threads_ = 0;
    qint64 budget_ = 0;
};

// Jobs that two at a time fill the budget, most of them taken, every third
// dropped: the taken ones ran once, none held more than the budget at
// once, and every byte went back.
TEST_F(PicturePool, JobsTakenOrDroppedStayWithinTheBudget) {
    TPicturePool::SetMemoryBudget(1000);
    TPicturePool::ResetPeakInFlight();
    constexpr int kJobs = 300;
    std::vector<std::atomic<int>> runs(kJobs);
    {
        TPictureJobs jobs(8);
        std::vector<int> numbers;
        for (int i = 0; i < kJobs; ++i)
            numbers.push_back(jobs.Add(i, 450, [&runs, i] {
                ++runs[size_t(i)];
                volatile double x = 0;
                for (int k = 0; k < 20000; ++k)
                    x = x + k;
            }));
        for (int i = 0; i < kJobs; ++i) {
            if (i % 3 == 2)
                jobs.Drop(numbers[size_t(i)]);
            else
                jobs.Take(numbers[size_t(i)]);
        }
    }
    for (int i = 0; i < kJobs; ++i) {
        if (i % 3 == 2)
            EXPECT_LE(runs[size_t(i)], 1) << i;
        else
            EXPECT_EQ(runs[size_t(i)], 1) << i;
    }
    EXPECT_GT(TPicturePool::PeakInFlight(), 0);
    EXPECT_LE(TPicturePool::PeakInFlight(), 1000);
    TPicturePool::ResetPeakInFlight();
    EXPECT_EQ(TPicturePool::PeakInFlight(), 0) << "every byte went back";
}

// Results are taken in another order than the jobs began (a guess that
// went wrong), and a job larger than the whole budget runs alone; ending
// the queue with jobs left drops them and waits for those running.
TEST_F(PicturePool, TakingOutOfOrderAndEndingEarly) {
    TPicturePool::SetMemoryBudget(1000);
    std::vector<std::atomic<int>> runs(40);
    {
        TPictureJobs jobs(6);
        std::vector<int> numbers;
        for (int i = 0; i < 40; ++i)
            numbers.push_back(jobs.Add(i, i == 5 ? 5000 : 300, [&runs, i] { ++runs[size_t(i)]; }));
        for (int i : {7, 3, 5, 0, 19, 1})
            jobs.Take(numbers[size_t(i)]);
        for (int i : {7, 3, 5, 0, 19, 1})
            EXPECT_EQ(runs[size_t(i)], 1) << i;
    }
    for (const std::atomic<int> &r : runs)
        EXPECT_LE(r, 1);
    TPicturePool::ResetPeakInFlight();
    EXPECT_EQ(TPicturePool::PeakInFlight(), 0);
}

// Jobs whose results hold none of their bytes (the print files of an
// order, on disk once made), each larger than half the budget: every one
// runs on a worker before any is taken, each beginning once the one before
// it ended, and the budget holds.
TEST_F(PicturePool, JobsWhoseResultsHoldNoBytesGiveThemBackWhenTheyEnd) {
    TPicturePool::SetMemoryBudget(1000);
    TPicturePool::ResetPeakInFlight();
    constexpr int kJobs = 6;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onWorkers{0};
    {
        TPictureJobs jobs(8);
        std::vector<int> numbers;
        for (int i = 0; i < kJobs; ++i)
            numbers.push_back(jobs.Add(
                i, 600, [&] { onWorkers += std::this_thread::get_id() != caller; }, false));
        const QDeadlineTimer deadline(10000);
        while (onWorkers < kJobs && !deadline.hasExpired())
            std::this_thread::yield();
        EXPECT_EQ(onWorkers, kJobs) << "a later job waited for an earlier one to be taken";
        for (int n : numbers)
            jobs.Take(n);
    }
    EXPECT_LE(TPicturePool::PeakInFlight(), 1000);
    TPicturePool::ResetPeakInFlight();
    EXPECT_EQ(TPicturePool::PeakInFlight(), 0) << "every byte went back";
}

// Buffers kept for the next pictures take only the room that the jobs'
// bytes leave in the budget, and go when the queue of jobs ends.
TEST_F(PicturePool, KeptPictureBuffersTakeOnlyTheRoomJobsLeave) {
    constexpr qint64 kPicture = 16LL << 20; // 4096 × 1024 ARGB32
    TPicturePool::SetMemoryBudget(3 * kPicture);
    const auto picture = [] { return NewPixelImage(4096, 1024, QImage::Format_ARGB32); };
    {
        TPictureJobs jobs(1);
        const uchar *buffer = picture().constBits();
        EXPECT_EQ(KeptPixelBytes(), kPicture);
        ASSERT_TRUE(TPicturePool::Acquire(kPicture, {}));
        EXPECT_EQ(KeptPixelBytes(), kPicture) << "two pictures' room left";
        ASSERT_TRUE(TPicturePool::Acquire(kPicture + 1, {}));
        EXPECT_EQ(KeptPixelBytes(), 0) << "less than a picture's room left";
        TPicturePool::Release(2 * kPicture + 1);
        EXPECT_EQ(picture().constBits(), buffer) << "the kernel did not need it back";
        EXPECT_EQ(KeptPixelBytes(), kPicture);
    }
    EXPECT_EQ(KeptPixelBytes(), 0);
}

} // namespace
