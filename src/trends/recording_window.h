#pragma once

#include <QString>
#include <memory>

#include "lookback/recording_reader.h"
#include "record/session.h"
#include "trends/trend_window.h"

class QLabel;

namespace trends {

// The session a recording window draws from; a base of its own so that it
// is built before the window that keeps a reference to it.
struct RecordedSession {
    explicit RecordedSession(std::size_t rows);
    record::Session session;
};

// A Trends window fed by a recording read back: the same plots, limit bands,
// span, zoom and pan, the statistics over the whole recording and its alarm
// lines as events; the files' names in the title and their header in the
// info line above the plots (its tooltip has the calibration). No Record:
// the recording is done. Reload (F5) reads what was added to the last file
// since.
class RecordingWindow : private RecordedSession, public TrendWindow {
public:
    RecordingWindow(std::shared_ptr<lookback::RecordingReader> reader, QWidget* parent = nullptr);

    // Reads what was appended; false with `error` set when it does not read
    // (the rows shown so far stay).
    bool reload(QString& error);
    const lookback::Recording& recording() const { return reader_->recording(); }

private:
    void addRows(std::size_t first);
    void showInfo();
    void askReload();

    std::shared_ptr<lookback::RecordingReader> reader_;
    QLabel* info_ = nullptr;
    std::size_t marksShown_ = 0;
};

}  // namespace trends
