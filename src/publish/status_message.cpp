/*
 * Renders a Status as compact JSON, with its start time as UTC text, and supplies the fixed
 * offline payload the broker sends as last will.
 */
#include "publish/status_message.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "record/csv_text.h"

namespace publish {

std::string statusJson(const Status& status) {
    QJsonObject o;
    o.insert("state", QString::fromStdString(status.state));
    o.insert("board", QString::fromStdString(status.board));
    o.insert("id", QString::fromStdString(status.id));
    o.insert("version", QString::fromStdString(status.version));
    o.insert("since", QString::fromStdString(record::utcText(status.sinceUtcMs)));
    // JSON numbers are doubles: exact up to 2^53, far beyond any count here.
    o.insert("queued", static_cast<double>(status.queued));
    o.insert("dropped", static_cast<double>(status.dropped));
    // Compact output keeps each message on one line with no spaces.
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Uses the same "state" key as statusJson, so a subscriber reads both alike.
std::string lastWillJson() { return R"({"state":"offline"})"; }

}  // namespace publish
