#include "link/sim/simulated_board.h"

#include <algorithm>

namespace boardlink::sim {

SimulatedBoard::SimulatedBoard() {
    const auto start = std::chrono::steady_clock::now();
    clock_ = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    selected_.first = 0;  // at power-up the converter has CH00 selected
}

// What the converter holds before its first conversion: the code for 0 V.
constexpr uint32_t kPowerUpCode = 0x200000;

// Six upper-case hexadecimal digits and a carriage return; written by hand,
// as the board's firmware would, since a formatted print cost more than the
// rest of the exchange in the window's profile.
std::string SimulatedBoard::readingReply(uint32_t code) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string reply(7, '\r');
    for (int i = 5; i >= 0; --i) {
        reply[static_cast<std::size_t>(i)] = kDigits[code & 0xFU];
        code >>= 4;
    }
    return reply;
}

void SimulatedBoard::hostWrites(const char* data, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_) return;
    if (writesKept_ > 0) {
        if (writes_.size() >= writesKept_) writes_.pop_front();
        writes_.emplace_back(data, n);
    }
    for (const Command& c : decoder_.feed(data, n)) {
        if (observer_) observer_(c);
        answer(c);
        if (gone_) break;
    }
}

void SimulatedBoard::setWritesKept(std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    writesKept_ = count;
    while (writes_.size() > count) writes_.pop_front();
    writes_.shrink_to_fit();
}

void SimulatedBoard::answer(const Command& c) {
    if (c.kind == Command::Kind::Identify) {
        replyQueue_ += faults_.identification;
        return;
    }
    ++scans_;
    if (faults_.goneAfterScans >= 0 && static_cast<long>(scans_) >= faults_.goneAfterScans) {
        gone_ = true;
        replyQueue_.clear();
        return;
    }
    // The reply carries the conversion of the channel the previous command
    // selected, made when that command came: after a pause it is as old as
    // the pause, and before any conversion it is the power-up code.
    std::string reply = readingReply(converted_ ? *converted_ : kPowerUpCode);
    ChannelSelection next;
    if (decodeChannelByte(c.channelByte, next)) selected_ = next;
    converted_ = model_.codeFor(inputVolts(selected_));

    if (faults_.garbage) reply = "ZQ#X!?\r";
    if (faults_.dropEvery > 0 && scans_ % static_cast<std::size_t>(faults_.dropEvery) == 0) return;
    const std::size_t length = static_cast<std::size_t>(std::max(0, faults_.replyLength));
    if (length <= reply.size()) {
        reply.resize(length);
    } else {
        reply.append(length - reply.size(), '\n');
    }
    replyQueue_ += reply;
}

double SimulatedBoard::inputVolts(const ChannelSelection& sel) {
    // Only the loads the selected inputs carry: a reading needs one or two of
    // the twelve drifting quantities, not all of them.
    uint16_t quantities = BoardModel::quantitiesFeeding(sel.first);
    if (sel.differential) quantities |= BoardModel::quantitiesFeeding(sel.second);
    auto loads = BoardModel::loadsAt(clock_(), quantities);
    // scans_ has counted this command already.
    applyProfile(loads, profile_, static_cast<long>((scans_ - 1) / kReadingsPerCycle));
    const auto inputs = model_.inputsFor(loads);
    return sel.differential ? inputs[sel.first] - inputs[sel.second] : inputs[sel.first];
}

std::size_t SimulatedBoard::hostReads(char* out, std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_) return 0;
    const std::size_t taken = std::min(n, replyQueue_.size());
    std::copy_n(replyQueue_.begin(), taken, out);
    replyQueue_.erase(0, taken);
    return taken;
}

std::size_t SimulatedBoard::pendingReplyBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replyQueue_.size();
}

void SimulatedBoard::discardPendingReply() {
    std::lock_guard<std::mutex> lock(mutex_);
    replyQueue_.clear();
}

bool SimulatedBoard::present() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !gone_;
}

void SimulatedBoard::setFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
    gone_ = faults_.goneAfterScans >= 0 && static_cast<long>(scans_) >= faults_.goneAfterScans;
}

Faults SimulatedBoard::faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
}

void SimulatedBoard::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

void SimulatedBoard::setJumperGain(double gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.setJumperGain(gain);
}

void SimulatedBoard::setProfile(std::vector<ProfileStep> steps) {
    std::lock_guard<std::mutex> lock(mutex_);
    profile_ = std::move(steps);
}

void SimulatedBoard::setNoiseCodes(int codes) {
    std::lock_guard<std::mutex> lock(mutex_);
    model_.setNoiseCodes(codes);
}

std::vector<std::string> SimulatedBoard::writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {writes_.begin(), writes_.end()};
}

std::size_t SimulatedBoard::scanCommandsReceived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scans_;
}

void SimulatedBoard::setCommandObserver(std::function<void(const Command&)> observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

}  // namespace boardlink::sim
