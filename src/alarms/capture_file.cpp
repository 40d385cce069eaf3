/*
 * Builds a capture's file name from the recording's name, the rule name and a compact UTC time. It
 * writes a capture's samples through the CSV recorder, with the event's note inserted after the
 * event's row.
 */
#include "alarms/capture_file.h"

#include "record/csv_text.h"

namespace alarms {
namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A file name may not hold ':' on every file system a user copies to.
std::string compactUtc(int64_t utcMs) {
    std::string text;
    for (char c : record::utcText(utcMs)) {
        // Only ':' and '-' are dropped; every other character of the time text stays.
        if (c != ':' && c != '-') text += c;
    }
    return text;
}

}  // namespace

std::string captureFileName(const std::string& recording, const std::string& ruleName, int64_t utcMs) {
    std::string base = recording.empty() || recording == "-" ? "capture" : recording;
    // A recording "run.csv" gives the base "run", so the capture's own ".csv" is not doubled.
    if (endsWith(base, ".csv")) base.resize(base.size() - 4);
    std::string name;
    for (unsigned char c : ruleName) {
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        // Each byte outside the kept set becomes one '_', and so does each byte of a multi-byte
        // UTF-8 character.
        name += kept ? static_cast<char>(c) : '_';
    }
    return base + '-' + name + '-' + compactUtc(utcMs) + ".csv";
}

std::string writeCapture(const Capture& capture) {
    std::string error;
    const std::unique_ptr<record::CsvRecorder> recorder =
        record::CsvRecorder::create(capture.path, capture.info, record::ExistingFile::Refuse, error);
    if (!recorder) return error;
    for (std::size_t i = 0; i < capture.samples.size(); ++i) {
        if (!recorder->add(capture.samples[i], capture.calibration)) return recorder->error();
        if (i == capture.eventIndex && !capture.eventNote.empty() && !recorder->addNote(capture.eventNote)) {
            return recorder->error();
        }
    }
    recorder->close();
    return {};
}

}  // namespace alarms
