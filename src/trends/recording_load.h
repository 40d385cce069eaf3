#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QProgressDialog;
class QThread;
class QTimer;

namespace lookback {
class RecordingReader;
}

namespace trends {

// Reads a recording on a thread of its own while a progress dialog with
// Cancel shows how far it is, so that the windows stay responsive. Emits
// exactly one of read() and failed(), or nothing after Cancel.
class RecordingLoad : public QObject {
    Q_OBJECT
public:
    RecordingLoad(std::vector<std::string> paths, QWidget* dialogParent, QObject* parent = nullptr);
    ~RecordingLoad() override;

    void cancel();

signals:
    void read(std::shared_ptr<lookback::RecordingReader> reader);
    // One line: "FILE:LINE: reason".
    void failed(const QString& message);
    void cancelled();

private:
    void poll();

    std::shared_ptr<lookback::RecordingReader> reader_;
    std::atomic<uint64_t> done_{0};
    std::atomic<uint64_t> total_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    bool ok_ = false;
    QThread* thread_ = nullptr;
    QTimer* timer_ = nullptr;
    QProgressDialog* progress_ = nullptr;
};

}  // namespace trends
