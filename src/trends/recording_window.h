#pragma once

#include <QString>
#include <memory>

#include "lookback/recording_reader.h"
#include "record/session.h"
#include "trends/trend_window.h"

class QLabel;
class QPushButton;

namespace trends {

class ComparisonTable;
class ReferenceOverlay;

// The history and statistics of a recording's rows, as the session a Trends
// window draws from. Built where the recording was read (off the window's
// thread: a million rows take a while).
std::unique_ptr<record::Session> sessionOf(const lookback::Recording& recording);
// Adds rows [first, end) of `recording` to `session`.
void addRows(record::Session& session, const lookback::Recording& recording, std::size_t first);

// The session a recording window draws from; a base of its own so that it
// is there before the window that keeps a reference to it.
struct RecordedSession {
    explicit RecordedSession(std::shared_ptr<record::Session> s) : session(std::move(s)) {}
    std::shared_ptr<record::Session> session;
};

// A Trends window fed by a recording read back: the same plots, limit bands,
// span, zoom and pan, the statistics over the whole recording and its alarm
// lines as events; the files' names in the title and their header in the
// info line above the plots (its tooltip has the calibration). No Record:
// the recording is done. Reload (F5) reads what was added to the last file
// since. Compare with… overlays a second recording as a reference, aligned
// at the start of each, with a table of both recordings' figures.
class RecordingWindow : private RecordedSession, public TrendWindow {
public:
    // `session`: sessionOf() the reader's recording.
    RecordingWindow(std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session,
                    QWidget* parent = nullptr);
    ~RecordingWindow() override;

    // Reads what was appended; false with `error` set when it does not read
    // (the rows shown so far stay).
    bool reload(QString& error);
    const lookback::Recording& recording() const { return reader_->recording(); }

    // Reads `paths` as the reference, off the window's thread with progress;
    // one that does not read is a message over the window.
    void compareWith(const std::vector<std::string>& paths);
    // `session`: sessionOf() the reference's recording.
    void setReference(std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session);
    void removeReference();
    bool hasReference() const { return overlay_ != nullptr; }
    ReferenceOverlay* overlay() const { return overlay_.get(); }
    ComparisonTable* comparison() const { return comparison_; }

private:
    void addEvents();
    void showInfo();
    void askReload();
    void askCompare();
    void refreshComparison();
    QWidget* buildInfoRow();

    std::shared_ptr<lookback::RecordingReader> reader_;
    QLabel* info_ = nullptr;
    std::size_t marksShown_ = 0;
    QPushButton* removeReferenceButton_ = nullptr;
    std::shared_ptr<lookback::RecordingReader> reference_;
    std::unique_ptr<ReferenceOverlay> overlay_;  // while there is a reference; gone before the plots
    ComparisonTable* comparison_ = nullptr;      // likewise
};

}  // namespace trends
