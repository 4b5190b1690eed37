// The window's task queue: order, wake-ups and the end of the window.
#include "ui/win32/ui_task_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace quenlor::wintest {
namespace {

using ui::win32::UiTaskQueue;

TEST(UiTaskQueue, WakesOncePerBatchAndRunsInOrderEvenFromANestedLoop) {
    UiTaskQueue queue;
    int wakes = 0;
    const auto wake = [&] { ++wakes; };
    std::string ran;
    queue.Push([&] { ran += 'a'; }, wake);
    queue.Push([&] { ran += 'b'; }, wake);
    queue.Push([&] { ran += 'c'; }, wake);
    EXPECT_EQ(wakes, 1);

    // The first task runs a loop of its own (a modal box) that takes the rest.
    auto first = queue.TakeOne(wake);
    ASSERT_TRUE(first);
    first();
    EXPECT_EQ(wakes, 2);  // more were waiting: the nested loop is woken
    while (auto task = queue.TakeOne(wake)) {
        task();
    }
    EXPECT_EQ(ran, "abc");
    EXPECT_FALSE(queue.TakeOne(wake));

    queue.Push([&] { ran += 'd'; }, wake);
    EXPECT_EQ(wakes, 4);  // ran empty, so the next task wakes again
}

TEST(UiTaskQueue, AClosedQueueDropsWhatItHeldAndTakesNothingMore) {
    UiTaskQueue queue;
    int wakes = 0;
    const auto wake = [&] { ++wakes; };
    bool ran = false;
    queue.Push([&] { ran = true; }, wake);
    queue.Close();
    queue.Push([&] { ran = true; }, wake);
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(queue.TakeOne(wake));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quenlor::wintest
