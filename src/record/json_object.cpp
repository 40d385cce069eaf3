#include "record/json_object.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace record {

std::optional<QJsonObject> readJsonObject(std::string_view bytes, std::size_t limit, const std::string& kind,
                                          std::string& error) {
    if (bytes.size() > limit) {
        error = "larger than " + std::to_string(limit / 1024) + " KiB: not a " + kind;
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = "not JSON (" + parseError.errorString().toStdString() + " at byte " +
                std::to_string(parseError.offset) + ")";
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = "not a " + kind + " (no JSON object)";
        return std::nullopt;
    }
    return doc.object();
}

}  // namespace record
