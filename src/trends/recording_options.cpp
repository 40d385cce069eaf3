/*
 * Loads and saves RecordingOptions as three strings under the "recording" keys of the program's
 * settings. readLimits turns the two texts into limits with the recorder's own parsers, and stops
 * at the first bad field.
 */
#include "trends/recording_options.h"

#include "trends/window_settings.h"

namespace trends {
namespace {

const QString kRotation = QStringLiteral("recording/rotation");
const QString kMinFree = QStringLiteral("recording/minFree");
const QString kFolder = QStringLiteral("recording/folder");

}  // namespace

RecordingOptions RecordingOptions::load() {
    const QSettings settings = openProgramSettings();
    RecordingOptions loaded;
    // A missing key reads as an empty string: one file, no disk guard, no folder.
    loaded.rotation = settings.value(kRotation).toString();
    loaded.minFree = settings.value(kMinFree).toString();
    loaded.folder = settings.value(kFolder).toString();
    return loaded;
}

void RecordingOptions::save() const {
    QSettings settings = openProgramSettings();
    settings.setValue(kRotation, rotation);
    settings.setValue(kMinFree, minFree);
    settings.setValue(kFolder, folder);
}

std::optional<RecordingLimits> readLimits(const RecordingOptions& options, LimitNames names, std::string& error) {
    RecordingLimits limits;
    std::string why;
    const std::string rotation = options.rotation.trimmed().toStdString();
    // Blank text keeps the default Rotation here, and keeps 0 bytes (no guard) for free space
    // below.
    if (!rotation.empty()) {
        const std::optional<record::Rotation> parsed = record::parseRotation(rotation, why);
        if (!parsed) {
            // The message starts with the caller's name for the field, then the parser's reason.
            error = std::string(names.rotation) + " " + why;
            return std::nullopt;
        }
        limits.rotation = *parsed;
    }
    const std::string minFree = options.minFree.trimmed().toStdString();
    // Rotation is checked first, so when both texts are bad only its error is returned.
    if (!minFree.empty()) {
        const std::optional<uint64_t> bytes = record::parseByteSize(minFree, why);
        if (!bytes) {
            error = std::string(names.minFree) + " " + why;
            return std::nullopt;
        }
        limits.minFreeBytes = *bytes;
    }
    return limits;
}

}  // namespace trends
