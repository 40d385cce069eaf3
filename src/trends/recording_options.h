#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "record/rotation.h"

namespace trends {

// How the window's recordings rotate and how much free space they leave,
// as the user typed them (the forms --rotate and --min-free take), and the
// folder of the last file chosen to record to. Kept in the application's
// QSettings under the group "recording".
struct RecordingOptions {
    QString rotation;  // "1h", "1d", "100MB"; empty: one file
    QString minFree;   // "200MB"; empty: no disk guard
    QString folder;    // empty until a file is chosen

    static RecordingOptions load();
    void save() const;
};

// What the texts of RecordingOptions ask for.
struct RecordingLimits {
    record::Rotation rotation;
    uint64_t minFreeBytes = 0;  // 0: no disk guard
};

// The names a message gives the two texts: the options' own ("--rotate")
// or the fields of a dialog.
struct LimitNames {
    const char* rotation;
    const char* minFree;
};

// Reads the texts as the logger reads --rotate and --min-free. Nothing, with
// `error` naming the field and what is wrong, when one is bad.
std::optional<RecordingLimits> readLimits(const RecordingOptions& options, LimitNames names, std::string& error);

}  // namespace trends
