#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ddi/winddi.h"
#include "fixture.h"

namespace z9::eng {
namespace {

using SemaphoreTest = test::EngineTest;

// Threads that take the semaphore twice (nested) and work on shared state:
// never two inside at once, and no update lost.
TEST_F(SemaphoreTest, ExcludesBetweenThreadsAndNestsForTheOwner) {
  HSEMAPHORE sem = EngCreateSemaphore();
  ASSERT_TRUE(sem);
  constexpr int kThreads = 4, kRounds = 2000;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  long counter = 0;  // guarded by the semaphore only
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EngAcquireSemaphore(sem);
        if (inside.fetch_add(1) != 0) overlaps++;
        EngAcquireSemaphore(sem);  // recursive for the owner
        long v = counter;
        counter = v + 1;
        EngReleaseSemaphore(sem);
        // Still held after the inner release.
        long w = counter;
        counter = w + 1;
        inside.fetch_sub(1);
        EngReleaseSemaphore(sem);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, 2L * kThreads * kRounds);
  EngDeleteSemaphore(sem);
}

TEST_F(SemaphoreTest, ReleaseByAnotherThreadIsRefused) {
  HSEMAPHORE sem = EngCreateSemaphore();
  EngAcquireSemaphore(sem);
  std::thread([sem] { EngReleaseSemaphore(sem); }).join();
  EXPECT_EQ(Misuse().foreignReleases, 1u);
  // The owner still holds it once: its release succeeds, a second one does not.
  EngReleaseSemaphore(sem);
  EXPECT_EQ(Misuse().foreignReleases, 1u);
  EngReleaseSemaphore(sem);
  EXPECT_EQ(Misuse().foreignReleases, 2u);
  EngDeleteSemaphore(sem);
  ResetLedgerCounters();
}

TEST_F(SemaphoreTest, NullAndDeletedHandles) {
  EngAcquireSemaphore(nullptr);
  EngReleaseSemaphore(nullptr);
  EngDeleteSemaphore(nullptr);
  HSEMAPHORE sem = EngCreateSemaphore();
  EngDeleteSemaphore(sem);
  EngAcquireSemaphore(sem);
  EngReleaseSemaphore(sem);
  EXPECT_EQ(Misuse().unknownHandles, 2u);
  ResetLedgerCounters();
}

}  // namespace
}  // namespace z9::eng
