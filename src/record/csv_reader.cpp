/*
 * Parses recording text: "#" lines before the column line form the header, a column line that must
 * begin time_utc,elapsed_s, then data rows, with later "#" lines kept as notes at the current row
 * count. readRowFields reads one row into fixed arrays and names the offending column; readRow
 * turns that into a Recording::Row. Any malformed line ends the whole read with its line number.
 */
#include "record/csv_reader.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "record/csv_text.h"

namespace record {

namespace {

// Plain comma split without quoting: "a,,b" gives "a", "" and "b", and an empty line gives one
// empty field.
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

// Drops the "#" and at most one space after it.
std::string_view commentText(std::string_view line) {
    line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

bool fail(std::string& error, std::size_t lineNumber, const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
}

bool fieldProblem(RowProblem& problem, std::size_t column, std::string what) {
    problem.column = column;
    problem.what = std::move(what);
    return false;
}

bool readRow(std::string_view line, std::size_t lineNumber, std::size_t columnCount, Recording::Row& row,
             std::string& error) {
    RowFields fields;
    RowProblem problem;
    if (!readRowFields(line, columnCount, fields, problem)) return fail(error, lineNumber, problem.what);
    row.time = std::string(fields.time);
    row.elapsedSeconds = fields.elapsedSeconds;
    row.values.reserve(columnCount - 2);
    // Value columns are columnCount - 2; bit i of fields.empty marks a blank field, stored as a
    // default-constructed value rather than 0.
    for (std::size_t i = 0; i + 2 < columnCount; ++i) {
        if (((fields.empty >> i) & 1U) != 0) {
            row.values.emplace_back();
        } else {
            row.values.emplace_back(fields.values[i]);
        }
    }
    return true;
}

}  // namespace

// Header lines of the form "key: value"; the first match wins, and "board: sim" with key "board"
// gives "sim".
std::optional<std::string> Recording::headerValue(std::string_view key) const {
    for (const std::string& line : header) {
        const std::string_view l = line;
        if (l.size() > key.size() + 1 && l.substr(0, key.size()) == key && l.substr(key.size(), 2) == ": ") {
            return std::string(l.substr(key.size() + 2));
        }
    }
    return std::nullopt;
}

// Returns the index into a row's values, column position minus 2; the two time columns and unknown
// names give -1.
int Recording::valueIndex(std::string_view column) const {
    for (std::size_t i = 2; i < columns.size(); ++i) {
        if (columns[i] == column) return static_cast<int>(i - 2);
    }
    return -1;
}

namespace {

// A row with another number of fields than the columns: named where the first
// field too many begins, or at the end of a line too short. Nothing when the
// count is right.
bool fieldCountProblem(std::string_view line, std::size_t columnCount, RowProblem& problem) {
    std::size_t fieldCount = 1;
    for (char c : line) fieldCount += c == ',' ? 1 : 0;
    // A right count still counts as a problem when columnCount lies outside 2 to 2 +
    // kMaxValueColumns.
    if (fieldCount == columnCount && columnCount >= 2 && columnCount <= 2 + kMaxValueColumns) return false;
    std::size_t at = line.size();
    if (fieldCount > columnCount) {
        std::size_t commas = 0;
        // Example: 3 columns and "t,1,2,3": the scan stops just past the third comma, at 6, and
        // the problem names column 7, where the extra field begins; a short line is named just
        // past its end.
        for (at = 0; at < line.size() && commas < columnCount; ++at) commas += line[at] == ',' ? 1 : 0;
    }
    fieldProblem(problem, at + 1,
                 std::to_string(fieldCount) + " fields where the columns ask for " + std::to_string(columnCount));
    return true;
}

}  // namespace

// The fields are counted only when something is wrong: a row whose count is
// wrong is refused for that first, whatever else is wrong with it.
bool readRowFields(std::string_view line, std::size_t columnCount, RowFields& row, RowProblem& problem) {
    // The field count is checked first, so a row with the wrong count is refused for that,
    // whatever else is wrong.
    const auto refuse = [&](std::size_t column, std::string what) {
        return fieldCountProblem(line, columnCount, problem) ? false : fieldProblem(problem, column, std::move(what));
    };
    if (columnCount < 2 || columnCount > 2 + kMaxValueColumns) return !fieldCountProblem(line, columnCount, problem);
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* field = begin;
    const char* comma = static_cast<const char*>(std::memchr(field, ',', line.size()));
    // A line without a comma cannot hold the two time columns.
    if (comma == nullptr) return !fieldCountProblem(line, columnCount, problem);
    row.time = std::string_view(field, static_cast<std::size_t>(comma - field));
    const std::optional<int64_t> utcMs = parseUtc(row.time);
    if (!utcMs) return refuse(1, "the time is not of the form 2026-12-13T11:40:01.423Z");
    row.utcMs = *utcMs;
    row.empty = 0;
    for (std::size_t i = 1; i < columnCount; ++i) {
        if (comma == end) return !fieldCountProblem(line, columnCount, problem);  // too few
        field = comma + 1;
        comma = static_cast<const char*>(std::memchr(field, ',', static_cast<std::size_t>(end - field)));
        if (comma == nullptr) comma = end;
        // The 1-based character position where the field begins.
        const auto column = static_cast<std::size_t>(field - begin) + 1;
        if (i == 1) {
            if (!parseDouble(field, comma, row.elapsedSeconds)) return refuse(column, "elapsed_s is not a number");
            continue;
        }
        float& value = row.values[i - 2];
        if (field == comma) {
            // A blank field sets its bit and stores 0 so the values array holds no stale number.
            row.empty = static_cast<uint16_t>(row.empty | (1U << (i - 2)));
            value = 0;
            continue;
        }
        if (!parseSingle(begin, field, comma, value)) {
            return refuse(column, "field " + std::to_string(i + 1) + " is not a number");
        }
    }
    // Fields remain after the last column: too many.
    if (comma != end) return !fieldCountProblem(line, columnCount, problem);  // too many
    return true;
}

std::optional<Recording> readRecording(std::string_view text, std::string& error) {
    Recording rec;
    bool haveColumns = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        const std::size_t end = text.find('\n', start);
        // Every line must end in a newline; a text cut mid-row is refused whole.
        if (end == std::string_view::npos) {
            fail(error, lineNumber, "the last line has no line end (a half-written row)");
            return std::nullopt;
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.front() == '#') {
            const std::string comment(commentText(line));
            if (haveColumns) {
                // A note records how many rows came before it, placing it between rows.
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
            // Too many value columns is refused here, before any row is read.
            if (rec.columns.size() > 2 + kMaxValueColumns) {
                fail(error, lineNumber, "more columns than six circuits have");
                return std::nullopt;
            }
            haveColumns = true;
            continue;
        }
        Recording::Row row;
        // The first bad row ends the read; no partial recording is returned.
        if (!readRow(line, lineNumber, rec.columns.size(), row, error)) return std::nullopt;
        rec.rows.push_back(std::move(row));
    }
    // Empty text, or only comments, reaches here.
    if (!haveColumns) {
        error = "no column line: not a recording";
        return std::nullopt;
    }
    return rec;
}

std::optional<Recording> readRecordingFile(const std::string& path, std::string& error) {
    // Binary mode reads the bytes unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<Recording> rec = readRecording(text.str(), error);
    // Failures are prefixed with the path.
    if (!rec) error = path + ": " + error;
    return rec;
}

}  // namespace record
