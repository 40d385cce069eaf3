#include "record/csv_reader.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace record {

namespace {

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

template <typename T>
bool parseWhole(std::string_view text, T& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc{} && r.ptr == end;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 2026-12-13T11:40:01.423Z
bool isUtcTime(std::string_view t) {
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (t.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !isDigit(t[i]) : t[i] != shape[i]) return false;
    }
    return true;
}

std::string_view commentText(std::string_view line) {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

bool fail(std::string& error, std::size_t lineNumber, const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
}

bool readRow(std::string_view line, std::size_t lineNumber, std::size_t columnCount, Recording::Row& row,
             std::string& error) {
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.size() != columnCount) {
        return fail(error, lineNumber,
                    std::to_string(fields.size()) + " fields where the columns ask for " + std::to_string(columnCount));
    }
    if (!isUtcTime(fields[0])) return fail(error, lineNumber, "the time is not of the form 2026-12-13T11:40:01.423Z");
    row.time = std::string(fields[0]);
    if (!parseWhole(fields[1], row.elapsedSeconds)) return fail(error, lineNumber, "elapsed_s is not a number");
    row.values.reserve(fields.size() - 2);
    for (std::size_t i = 2; i < fields.size(); ++i) {
        if (fields[i].empty()) {
            row.values.emplace_back();
            continue;
        }
        float value;
        if (!parseWhole(fields[i], value)) {
            return fail(error, lineNumber, "field " + std::to_string(i + 1) + " is not a number");
        }
        row.values.emplace_back(value);
    }
    return true;
}

}  // namespace

std::optional<std::string> Recording::headerValue(std::string_view key) const {
    for (const std::string& line : header) {
        const std::string_view l = line;
        if (l.size() > key.size() + 1 && l.substr(0, key.size()) == key && l.substr(key.size(), 2) == ": ") {
            return std::string(l.substr(key.size() + 2));
        }
    }
    return std::nullopt;
}

int Recording::valueIndex(std::string_view column) const {
    for (std::size_t i = 2; i < columns.size(); ++i) {
        if (columns[i] == column) return static_cast<int>(i - 2);
    }
    return -1;
}

std::optional<Recording> readRecording(std::string_view text, std::string& error) {
    Recording rec;
    bool haveColumns = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            fail(error, lineNumber, "the last line has no line end (a half-written row)");
            return std::nullopt;
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.front() == '#') {
            const std::string comment(commentText(line));
            if (haveColumns) {
                rec.notes.push_back({rec.rows.size(), comment});
            } else {
                rec.header.push_back(comment);
            }
            continue;
        }
        if (!haveColumns) {
            for (std::string_view f : splitFields(line)) rec.columns.emplace_back(f);
            if (rec.columns.size() < 2 || rec.columns[0] != "time_utc" || rec.columns[1] != "elapsed_s") {
                fail(error, lineNumber, "the column line does not begin with time_utc,elapsed_s");
                return std::nullopt;
            }
            haveColumns = true;
            continue;
        }
        Recording::Row row;
        if (!readRow(line, lineNumber, rec.columns.size(), row, error)) return std::nullopt;
        rec.rows.push_back(std::move(row));
    }
    if (!haveColumns) {
        error = "no column line: not a recording";
        return std::nullopt;
    }
    return rec;
}

std::optional<Recording> readRecordingFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<Recording> rec = readRecording(text.str(), error);
    if (!rec) error = path + ": " + error;
    return rec;
}

}  // namespace record
