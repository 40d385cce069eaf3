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

// A reply about the lines themselves: sending them again changes nothing.
bool refusedForGood(int status) { return status == 400 || status == 413 || status == 422; }

// The database's own words, bounded and on one line. Only a reply that came
// with a status has any: one Qt gave up on is closed, and reading it would
// only earn a warning of Qt's.
std::string answerOf(QNetworkReply* reply, int status) {
    if (status == 0 || !reply->isOpen()) return {};
    std::string answer = reply->readAll().left(200).toStdString();
    for (char& c : answer) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return answer;
}

// Why a request did not go, for a warning. No request is ever aborted here:
// a cancelled one is one that Qt gave up on after `answerWithin` without an
// answer (a database that took the connection and hangs).
std::string whyNot(QNetworkReply* reply, int status, const std::string& answer,
                   std::chrono::milliseconds answerWithin) {
    if (status != 0) return "HTTP " + std::to_string(status) + (answer.empty() ? "" : ": " + answer);
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        return "no answer within " + QString::number(static_cast<double>(answerWithin.count()) / 1000.0).toStdString() +
               " s";
    }
    return reply->errorString().toStdString();
}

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
    // What is left counts as dropped; the end of the run says how many.
    shared_.cycles.dropAll();
    shared_.alarms.dropAll();
}

Delivery DatabasePublisher::delivery() const {
    Delivery d;
    d.to = "the database at " + shared_.settings.target.url;
    d.cycles = {shared_.cyclesWritten, shared_.cycles.dropped(), shared_.cyclesRefused};
    d.alarms = {shared_.alarmsWritten, shared_.alarms.dropped(), shared_.alarmsRefused};
    d.linesRefused = shared_.linesRefused;
    return d;
}

void DatabaseSender::begin() {
    network_ = new QNetworkAccessManager(this);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &DatabaseSender::flush);
    timer_->start(queue_.settings.flushEvery);
}

void DatabaseSender::finish() {
    finishing_ = true;
    retryAt_ = {};
    flush();
}

void DatabaseSender::flush() {
    if (!network_ || queue_.busy || std::chrono::steady_clock::now() < retryAt_) return;
    while (!batch_) {
        if (!takeBatch()) return;
    }
    sendNext();
}

// False when nothing waits. Cycles with nothing measured are taken from the
// queue without a line.
bool DatabaseSender::takeBatch() {
    const auto limit = static_cast<std::size_t>(std::max(1, queue_.settings.batchLines));
    const auto alarms = queue_.alarms.peek(limit);
    const auto waiting = queue_.cycles.peek(limit);
    if (alarms.empty() && waiting.empty()) return false;
    Batch b;
    for (const auto& entry : alarms) {
        b.lines.emplace_back();
        appendAlarmLine(b.lines.back(), entry.value, queue_.tags);
        b.owner.push_back(b.alarms++);
        b.lastAlarm = entry.number;
    }
    std::size_t taken = 0;
    std::string text;
    for (const auto& entry : waiting) {
        text.clear();
        const auto added = static_cast<std::size_t>(appendLines(text, entry.value, queue_.tags));
        if (!b.lines.empty() && b.lines.size() + added > limit) break;
        ++taken;
        b.lastCycle = entry.number;
        if (added == 0) continue;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at) + 1;
            b.lines.push_back(text.substr(at, end - at));
            b.owner.push_back(b.alarms + b.cycles);
            at = end;
        }
        ++b.cycles;
    }
    b.more = taken < waiting.size() || waiting.size() == limit || alarms.size() == limit;
    if (b.lines.empty()) {
        queue_.cycles.removeThrough(b.lastCycle);
        return true;
    }
    b.refused.assign(b.lines.size(), false);
    b.toSend.emplace_back(0, b.lines.size());
    batch_ = std::move(b);
    return true;
}

void DatabaseSender::sendNext() {
    const auto [from, to] = batch_->toSend.back();
    std::string body;
    for (std::size_t i = from; i < to; ++i) body += batch_->lines[i];
    QNetworkRequest request(QUrl(QString::fromStdString(queue_.settings.target.url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    request.setTransferTimeout(static_cast<int>(queue_.settings.answerWithin.count()));
    if (!queue_.settings.token.empty()) {
        request.setRawHeader("Authorization", QByteArray("Token ") + QByteArray::fromStdString(queue_.settings.token));
    }
    queue_.busy = true;
    QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(body));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void DatabaseSender::onFinished(QNetworkReply* reply) {
    reply->deleteLater();
    queue_.busy = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        if (failing_)
            qCWarning(publishLog, "the database at %s takes writes again", queue_.settings.target.url.c_str());
        failing_ = false;
        backoff_ = std::chrono::seconds(0);
        batch_->toSend.pop_back();
        tookRange();
        return;
    }
    const std::string answer = answerOf(reply, status);
    if (refusedForGood(status)) {
        narrowDown(status, answer);
        return;
    }
    retryLater(whyNot(reply, status, answer, queue_.settings.answerWithin));
}

// A range was written or refused for good: the next one goes at once.
void DatabaseSender::tookRange() {
    if (batch_->toSend.empty()) {
        settleBatch();
    } else {
        sendNext();
    }
}

// Halves the range refused until what the database takes has gone and each
// line it refuses stands alone. Lines a database refused in a batch it took
// in part (a partial write) are sent again with their half: a point it has
// already is the same point again, not a second one.
void DatabaseSender::narrowDown(int status, const std::string& answer) {
    const auto [from, to] = batch_->toSend.back();
    batch_->toSend.pop_back();
    if (to - from > 1) {
        const std::size_t middle = from + (to - from) / 2;
        batch_->toSend.emplace_back(middle, to);
        batch_->toSend.emplace_back(from, middle);
    } else {
        batch_->refused[from] = true;
        if (batch_->refusal.empty()) {
            batch_->refusal = "HTTP " + std::to_string(status) + (answer.empty() ? "" : ": " + answer);
        }
    }
    tookRange();
}

// Every line of the batch is written or refused: it leaves the queue and is
// counted, a cycle or alarm as refused when any line of it was.
void DatabaseSender::settleBatch() {
    Batch b = std::move(*batch_);
    batch_.reset();
    std::vector<std::size_t> refusedOf(b.alarms + b.cycles, 0);
    std::size_t refusedLines = 0;
    for (std::size_t i = 0; i < b.lines.size(); ++i) {
        if (!b.refused[i]) continue;
        ++refusedOf[b.owner[i]];
        ++refusedLines;
    }
    const auto alarmsRefused = static_cast<std::size_t>(
        std::count_if(refusedOf.begin(), refusedOf.begin() + static_cast<std::ptrdiff_t>(b.alarms),
                      [](std::size_t n) { return n > 0; }));
    const auto cyclesRefused =
        static_cast<std::size_t>(std::count_if(refusedOf.begin() + static_cast<std::ptrdiff_t>(b.alarms),
                                               refusedOf.end(), [](std::size_t n) { return n > 0; }));
    const std::size_t cycleLinesRefused = refusedLines - alarmsRefused;
    if (b.lastAlarm != 0) queue_.alarms.removeThrough(b.lastAlarm);
    if (b.lastCycle != 0) queue_.cycles.removeThrough(b.lastCycle);
    queue_.alarmsWritten += b.alarms - alarmsRefused;
    queue_.alarmsRefused += alarmsRefused;
    queue_.cyclesWritten += b.cycles - cyclesRefused;
    queue_.cyclesRefused += cyclesRefused;
    queue_.linesRefused += cycleLinesRefused;
    if (refusedLines > 0) {
        qCWarning(publishLog, "the database at %s refused %zu of %zu lines (%s): dropped them",
                  queue_.settings.target.url.c_str(), refusedLines, b.lines.size(), b.refusal.c_str());
    }
    if (b.more || (finishing_ && (queue_.cycles.size() > 0 || queue_.alarms.size() > 0))) flush();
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
