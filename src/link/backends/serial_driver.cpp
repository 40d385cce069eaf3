#include "link/backends/serial_driver.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSerialPort>

namespace boardlink {
namespace {

// Created, used and destroyed on one thread (the identification's or the
// worker's), in blocking mode: no event loop is needed.
class SerialDevice final : public Device {
public:
    explicit SerialDevice(std::unique_ptr<QSerialPort> port) : port_(std::move(port)) {}
    ~SerialDevice() override { close(); }

    bool setTimeouts(uint32_t readMs, uint32_t writeMs) override {
        if (!port_) return false;
        readTimeoutMs_ = readMs;
        writeTimeoutMs_ = writeMs;
        return true;
    }

    bool write(const char* data, uint32_t count, uint32_t& written) override {
        written = 0;
        if (!port_) return false;
        const qint64 n = port_->write(data, count);
        if (n < 0) return false;
        QDeadlineTimer deadline(writeTimeoutMs_);
        while (port_->bytesToWrite() > 0 && !deadline.hasExpired()) {
            if (!port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
        }
        written = static_cast<uint32_t>(n - port_->bytesToWrite());
        // What did not go out in time is dropped rather than sent ahead of the
        // next command (and a port that has gone does not pile it up).
        if (port_->bytesToWrite() > 0) port_->clear(QSerialPort::Output);
        return written == count;
    }

    bool read(char* data, uint32_t count, uint32_t& returned) override {
        returned = 0;
        if (!port_) return false;
        QDeadlineTimer deadline(readTimeoutMs_);
        for (;;) {
            const qint64 n = port_->read(data + returned, count - returned);
            if (n < 0) return false;
            returned += static_cast<uint32_t>(n);
            if (returned >= count || deadline.hasExpired()) break;
            if (!port_->waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
                port_->error() != QSerialPort::TimeoutError) {
                return false;
            }
        }
        return true;
    }

    void close() override {
        if (port_) {
            port_->close();
            port_.reset();
        }
    }

private:
    std::unique_ptr<QSerialPort> port_;
    uint32_t readTimeoutMs_ = 0;
    uint32_t writeTimeoutMs_ = 0;
};

// Qt Serial Port sets up socket notifiers even when it is used only through
// its blocking calls, and a notifier needs an event dispatcher on its thread.
// The worker is a plain thread without one; a dispatcher that never runs is
// enough, and Qt removes it when the thread ends.
void ensureEventDispatcher() {
    if (QAbstractEventDispatcher::instance() || !QCoreApplication::instance()) return;
    QEventLoop installsTheDispatcher;
}

}  // namespace

std::unique_ptr<Device> SerialDriver::open(int index) {
    if (index != 0) {
        noteOpen("no device " + std::to_string(index));
        return makeDeadDevice();
    }
    ensureEventDispatcher();
    auto port = std::make_unique<QSerialPort>(QString::fromStdString(path_));
    if (!port->open(QIODevice::ReadWrite)) {
        noteOpen("cannot open (" + port->errorString().toStdString() + ")");
        return makeDeadDevice();
    }
    noteOpen();
    return std::make_unique<SerialDevice>(std::move(port));
}

}  // namespace boardlink
