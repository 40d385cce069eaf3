#pragma once

// Plays the window's thread for the worker: collect notifications queue up
// here and the test runs each collect step explicitly, so every order of
// stop request, notification and signal can be set up on purpose.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/panel_state.h"
#include "link/controller_link.h"
#include "measure/reading_code.h"

class TestWindow final : public boardlink::CollectTarget {
public:
    core::PanelState state;
    int collects = 0;
    boardlink::CollectNotice lastCollected;
    // The link whose worker reports here.
    boardlink::ControllerLink* link = nullptr;

    void postCollect(boardlink::CollectNotice notice) override {
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.push_back(std::move(notice));
        cv_.notify_all();
        // Optionally hold the worker between posting and waiting.
        cv_.wait(lock, [this] { return !holdAfterPost_; });
    }
    void postWorkerEnded() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++workerEnds_;
        cv_.notify_all();
    }

    // Waits until a notification is queued (false after `timeout`).
    bool waitForNotification(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
    }
    std::size_t queued() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }
    bool pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !queue_.empty();
    }
    // One collect step, as the window runs it: read, store, then signal.
    void collectOne() {
        boardlink::CollectNotice notice;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            notice = queue_.front();
            queue_.pop_front();
        }
        measure::storeReading(state, notice.step, std::string_view(notice.replyFront.data(), notice.replyFront.size()));
        lastCollected = notice;
        ++collects;
        boardlink::ControllerLink::SignalWorker(notice.runEvent);
    }
    void holdAfterPost(bool hold) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdAfterPost_ = hold;
        cv_.notify_all();
    }
    bool waitForWorkerEnd(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return workerEnds_ > 0; }) &&
               waitUntil([this] { return link->Thread_Running == 0; }, timeout);
    }
    void resetWorkerEnds() {
        std::lock_guard<std::mutex> lock(mutex_);
        workerEnds_ = 0;
    }

    template <class Pred>
    static bool waitUntil(Pred pred, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<boardlink::CollectNotice> queue_;
    bool holdAfterPost_ = false;
    int workerEnds_ = 0;
};
