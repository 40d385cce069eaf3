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
namespace record {
class Session;
}

namespace trends {

// Reads a recording, and builds the history and statistics a window shows
// of it, on a thread of its own while a progress dialog with Cancel shows
// how far it is, so that the windows stay responsive. Emits exactly one of
// read(), failed() and cancelled().
class RecordingLoad : public QObject {
    Q_OBJECT
public:
    RecordingLoad(std::vector<std::string> paths, QWidget* dialogParent, QObject* parent = nullptr);
    ~RecordingLoad() override;

    void cancel();

signals:
    void read(std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session);
    // One line: "FILE:LINE: reason".
    void failed(const QString& message);
    void cancelled();

private:
    void poll();

    std::shared_ptr<lookback::RecordingReader> reader_;
    std::shared_ptr<record::Session> session_;
    std::atomic<uint64_t> done_{0};
    std::atomic<uint64_t> total_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    bool ok_ = false;
    QThread* thread_ = nullptr;
    QTimer* timer_ = nullptr;
    QProgressDialog* progress_ = nullptr;
};

// Opens `paths` as one recording in a window of its own beside the others
// (deleted when closed); a recording that does not read is a message over
// `parent`.
void openRecording(const std::vector<std::string>& paths, QWidget* parent);

}  // namespace trends
