#include "publish/database_publisher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "publish/publish_log.h"

namespace publish {
namespace {

constexpr int kFlushMs = 1000;
constexpr int kRequestTimeoutMs = 10000;

// A reply that no retry can change: the lines themselves were refused.
bool refusedForGood(int status) { return status == 400 || status == 413 || status == 422; }

}  // namespace

DatabasePublisher::DatabasePublisher(DatabaseSettings settings, Tags tags)
    : shared_(std::move(settings), std::move(tags)) {}

DatabasePublisher::~DatabasePublisher() { stop(std::chrono::milliseconds(0)); }

void DatabasePublisher::start() {
    if (started_) return;
    started_ = true;
    sender_ = new DatabaseSender(shared_);
    sender_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, sender_, &QObject::deleteLater);
    thread_.setObjectName("database publisher");
    thread_.start();
    QMetaObject::invokeMethod(sender_, &DatabaseSender::begin, Qt::QueuedConnection);
}

void DatabasePublisher::stop(std::chrono::milliseconds flushFor) {
    if (!started_) return;
    started_ = false;
    QMetaObject::invokeMethod(sender_, &DatabaseSender::finish, Qt::QueuedConnection);
    const auto deadline = std::chrono::steady_clock::now() + flushFor;
    while (std::chrono::steady_clock::now() < deadline &&
           (shared_.cycles.size() > 0 || shared_.alarms.size() > 0 || shared_.busy)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    thread_.quit();
    thread_.wait();
    const std::size_t left = shared_.cycles.dropAll();
    const std::size_t alarmsLeft = shared_.alarms.dropAll();
    if (alarmsLeft > 0) {
        qCWarning(publishLog, "%zu alarm events could not be written to the database at %s before the end", alarmsLeft,
                  shared_.settings.target.url.c_str());
    }
    if (left > 0) {
        qCWarning(publishLog, "%s could not be written to the database at %s before the end", cyclesText(left).c_str(),
                  shared_.settings.target.url.c_str());
    }
}

void DatabaseSender::begin() {
    network_ = new QNetworkAccessManager(this);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &DatabaseSender::flush);
    timer_->start(kFlushMs);
}

void DatabaseSender::finish() {
    finishing_ = true;
    retryAt_ = {};
    flush();
}

void DatabaseSender::flush() {
    if (!network_ || queue_.busy || std::chrono::steady_clock::now() < retryAt_) return;
    const auto alarms = queue_.alarms.peek(DatabaseSender::kBatchLines);
    const auto waiting = queue_.cycles.peek(DatabaseSender::kBatchLines);
    std::string body;
    Batch batch;
    int lines = 0;
    for (const auto& entry : alarms) {
        appendAlarmLine(body, entry.value, queue_.tags);
        ++lines;
        batch.lastAlarm = entry.number;
    }
    for (const auto& entry : waiting) {
        const std::size_t before = body.size();
        const int added = appendLines(body, entry.value, queue_.tags);
        if (lines > 0 && lines + added > kBatchLines) {
            body.resize(before);
            break;
        }
        lines += added;
        batch.lastCycle = entry.number;
        ++batch.cycles;
    }
    if (batch.cycles == 0 && alarms.empty()) return;
    if (lines == 0) {  // nothing measured in these cycles: nothing to write
        removeSent(batch);
        return;
    }
    QNetworkRequest request(QUrl(QString::fromStdString(queue_.settings.target.url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    request.setTransferTimeout(kRequestTimeoutMs);
    if (!queue_.settings.token.empty()) {
        request.setRawHeader("Authorization", QByteArray("Token ") + QByteArray::fromStdString(queue_.settings.token));
    }
    queue_.busy = true;
    QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(body));
    // A full batch means more is waiting: it goes as soon as this one is in.
    batch.more = batch.cycles < waiting.size() || waiting.size() == static_cast<std::size_t>(kBatchLines) ||
                 alarms.size() == static_cast<std::size_t>(kBatchLines);
    connect(reply, &QNetworkReply::finished, this, [this, reply, batch] { onFinished(reply, batch); });
}

void DatabaseSender::removeSent(const Batch& batch) {
    if (batch.lastAlarm != 0) queue_.alarms.removeThrough(batch.lastAlarm);
    if (batch.lastCycle != 0) queue_.cycles.removeThrough(batch.lastCycle);
}

void DatabaseSender::onFinished(QNetworkReply* reply, const Batch& batch) {
    reply->deleteLater();
    queue_.busy = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        removeSent(batch);
        queue_.written += batch.cycles;
        if (failing_)
            qCWarning(publishLog, "the database at %s takes writes again", queue_.settings.target.url.c_str());
        failing_ = false;
        backoff_ = std::chrono::seconds(0);
        if (batch.more || (finishing_ && (queue_.cycles.size() > 0 || queue_.alarms.size() > 0))) flush();
        return;
    }
    // The database's own words, bounded and on one line.
    std::string answer = reply->readAll().left(200).toStdString();
    for (char& c : answer) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    if (refusedForGood(status)) {
        removeSent(batch);
        queue_.rejected += batch.cycles;
        qCWarning(publishLog, "the database at %s refused %s (HTTP %d: %s): dropped",
                  queue_.settings.target.url.c_str(), cyclesText(batch.cycles).c_str(), status, answer.c_str());
        return;
    }
    const std::string why = status != 0 ? "HTTP " + std::to_string(status) + (answer.empty() ? "" : ": " + answer)
                                        : reply->errorString().toStdString();
    retryLater(why);
}

void DatabaseSender::retryLater(const std::string& why) {
    backoff_ = backoff_.count() == 0 ? std::chrono::seconds(1) : std::min(backoff_ * 2, std::chrono::seconds(60));
    if (finishing_) {
        QTimer::singleShot(100, this, &DatabaseSender::flush);  // the end is near: no long waits
    } else {
        retryAt_ = std::chrono::steady_clock::now() + backoff_;
    }
    if (!failing_) {
        qCWarning(publishLog, "the database at %s does not take writes (%s): cycles wait in the queue and are retried",
                  queue_.settings.target.url.c_str(), why.c_str());
    }
    failing_ = true;
}

}  // namespace publish
