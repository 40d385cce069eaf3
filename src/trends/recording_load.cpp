/*
 * Reads recording files on a worker thread and reports back on the GUI thread by polling. The
 * worker's progress callback stores done and total in atomics, and returns false once cancel_ is
 * set. A 50 ms timer copies those figures into a progress dialog. Once finished_ is set, the
 * timer's handler joins the thread and emits one signal. openRecording turns a successful read
 * into a new RecordingWindow and deletes the load after any outcome.
 */
#include "trends/recording_load.h"

#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include "lookback/recording_reader.h"
#include "record/session.h"
#include "trends/recording_window.h"

namespace trends {
namespace {

constexpr int kProgressPollMs = 50;
// Progress is scaled to 1000 steps so the dialog's int range holds any byte count: 3e9 of 6e9
// shows as 500.
constexpr int kProgressSteps = 1000;

}  // namespace

RecordingLoad::RecordingLoad(std::vector<std::string> paths, QWidget* dialogParent, QObject* parent)
    : QObject(parent), reader_(std::make_shared<lookback::RecordingReader>()) {
    progress_ = new QProgressDialog(tr("Reading the recording…"), tr("Cancel"), 0, kProgressSteps, dialogParent);
    progress_->setObjectName(QStringLiteral("readingProgress"));
    progress_->setWindowTitle(tr("Open recording — currentsense"));
    // Shown only when the reading takes a while.
    progress_->setMinimumDuration(300);
    progress_->setValue(0);
    connect(progress_, &QProgressDialog::canceled, this, &RecordingLoad::cancel);

    thread_ = QThread::create([this, paths = std::move(paths)] {
        ok_ = reader_->read(paths, [this](uint64_t done, uint64_t total) {
            done_ = done;
            total_ = total;
            return !cancel_.load();
        });
        // finished_ is stored after ok_ and session_, so poll() reads them only once they are
        // written.
        if (ok_) session_ = sessionOf(reader_->recording());
        finished_ = true;
    });
    timer_ = new QTimer(this);
    timer_->setInterval(kProgressPollMs);
    connect(timer_, &QTimer::timeout, this, &RecordingLoad::poll);
    timer_->start();
    thread_->start();
}

RecordingLoad::~RecordingLoad() {
    // The progress callback returns false from here on, and the destructor waits for the thread so
    // it never runs after this object and its members are gone.
    cancel_ = true;
    thread_->wait();
    delete thread_;
    delete progress_;
}

void RecordingLoad::cancel() { cancel_ = true; }

void RecordingLoad::poll() {
    if (!finished_) {
        const uint64_t total = total_;
        // A total of 0 means the size is not known yet, and the bar is left as it is.
        if (total > 0) progress_->setValue(static_cast<int>(done_ * kProgressSteps / total));
        return;
    }
    timer_->stop();
    // The thread has already set finished_; waiting makes sure it has exited before its results
    // are used.
    thread_->wait();
    // reset() also stops the dialog's own timer, which would show it after
    // its delay even now that the reading is done.
    progress_->reset();
    progress_->hide();
    if (ok_) {
        emit read(reader_, session_);
    } else if (reader_->cancelled()) {
        emit cancelled();
    } else {
        emit failed(QString::fromStdString(reader_->error()));
    }
}

void openRecording(const std::vector<std::string>& paths, QWidget* parent) {
    auto* load = new RecordingLoad(paths, parent, parent);
    // The warning is shown over `parent` only while that widget still exists; otherwise it has no
    // parent.
    const QPointer<QWidget> over(parent);
    QObject::connect(
        load, &RecordingLoad::read, load,
        [load](std::shared_ptr<lookback::RecordingReader> reader, std::shared_ptr<record::Session> session) {
            // The window has no parent, stands on its own and deletes itself when closed.
            auto* window = new RecordingWindow(std::move(reader), std::move(session));
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            // deleteLater, because the load is still inside its own poll() that emitted the
            // signal.
            load->deleteLater();
        });
    QObject::connect(load, &RecordingLoad::failed, load, [load, over](const QString& message) {
        QMessageBox::warning(over, QObject::tr("Open recording"), message);
        load->deleteLater();
    });
    QObject::connect(load, &RecordingLoad::cancelled, load, &QObject::deleteLater);
}

}  // namespace trends
