#pragma once

// Holds the worker's notifications until the test collects them, one by one,
// through a real Acquisition's collect step: every order of stop request,
// notification and signal can be set up on purpose.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "acquire/acquisition.h"
#include "link/controller_link.h"

class HeldSteps final : public boardlink::CollectTarget {
public:
    int collects = 0;
    boardlink::CollectNotice lastCollected;
    // The link whose worker reports here, and the run that collects.
    boardlink::ControllerLink* link = nullptr;
    acquire::Acquisition* acquisition = nullptr;

    const core::PanelState& state() const { return acquisition->state(); }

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
    // One collect step of the oldest notice: store, then signal.
    void collectOne() {
        boardlink::CollectNotice notice;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            notice = queue_.front();
            queue_.pop_front();
        }
        lastCollected = notice;
        ++collects;
        acquisition->collect(notice);
    }
    void holdAfterPost(bool hold) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdAfterPost_ = hold;
        cv_.notify_all();
    }
    bool waitForWorkerEnd(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return workerEnds_ > 0; }) &&
               waitUntil([this] { return link->Thread_Running() == 0; }, timeout);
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
