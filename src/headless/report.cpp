/*
 * Turns recorded files into a report on standard output. runReport reads the --from and --to
 * bounds, loads the files through RecordingReader, finds the rows between the bounds, computes
 * statistics over them, and prints either reportJson's text (with --json) or summaryText's lines.
 * Every failure prints one problem line and returns kUsageError. The JSON is built by appending to
 * one string, with helpers for quoted strings, numbers and per-quantity summaries.
 */
#include "headless/report.h"

#include <charconv>
#include <cstdio>

#include "headless/program_start.h"
#include "headless/summary.h"
#include "lookback/recording_reader.h"
#include "lookback/recording_statistics.h"
#include "record/csv_text.h"

namespace headless {
namespace {

void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The shortest text that reads back as the same double.
void appendNumber(std::string& out, double value) {
    char text[32];
    // With no format argument, to_chars gives the shortest round-trip form. r.ptr marks the end of
    // the written text, and no terminating zero is added.
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

void appendSummary(std::string& out, const record::Summary& s) {
    // n and missed are written for every summary, even an empty one, so a reader can tell "no
    // values" from "all missed".
    out += "{\"n\": " + std::to_string(s.n) + ", \"missed\": " + std::to_string(s.missed);
    // Without a value there is no minimum or mean to give.
    const std::pair<const char*, double> figures[] = {
        {"min", s.min}, {"mean", s.mean}, {"max", s.max}, {"sigma", s.stddev}};
    for (const auto& [name, value] : figures) {
        out += ", \"";
        out += name;
        out += "\": ";
        if (s.n == 0) {
            out += "null";
        } else {
            appendNumber(out, value);
        }
    }
    out += '}';
}

std::string joinedNames(const lookback::Recording& recording) {
    std::string names;
    // The paths are joined in file order, so two files give "a.csv, b.csv". The separator is added
    // only once something is already in the string.
    for (const lookback::RecordingFile& file : recording.files) names += (names.empty() ? "" : ", ") + file.path;
    return names;
}

}  // namespace

std::string reportJson(const lookback::Recording& recording, std::size_t first, std::size_t last,
                       const record::Statistics& statistics) {
    std::string out = "{\"files\": [";
    for (std::size_t i = 0; i < recording.files.size(); ++i) {
        if (i > 0) out += ", ";
        appendJsonString(out, recording.files[i].path);
    }
    // The times are those of the first and last rows actually in the range, not the bounds the
    // user gave.
    out += "], \"from\": \"" + record::utcText(recording.utcMs[first]) + "\", \"to\": \"" +
           record::utcText(recording.utcMs[last]) + "\", \"circuits\": {";
    bool firstCircuit = true;
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        // Only circuits with a bit in circuits() get a key. A mask of 0b101 gives keys "1" and
        // "3".
        if (((recording.circuits() >> (n - 1)) & 1U) == 0) continue;
        const record::CircuitStatistics c = statistics.circuit(n);
        // firstCircuit puts a comma before every circuit but the first.
        out += firstCircuit ? "\"" : ", \"";
        firstCircuit = false;
        out += std::to_string(n) + "\": {\"current\": ";
        appendSummary(out, c.current);
        out += ", \"voltage\": ";
        appendSummary(out, c.voltage);
        out += ", \"charge_ah\": ";
        appendNumber(out, c.chargeAh);
        out += ", \"energy_wh\": ";
        appendNumber(out, c.energyWh);
        out += '}';
    }
    // The first brace closes "circuits" and the second closes the outer object.
    return out + "}}\n";
}

int runReport(const core::CommandLine& options) {
    std::string error;
    std::optional<lookback::TimeBound> from, to;
    // An empty option leaves the bound unset, and that unset bound is passed on to rowsBetween. A
    // text that does not read ends the program with the reader's error after the option's name.
    if (!options.from.empty() && !(from = lookback::readTimeBound(options.from, error))) {
        printProblem("--from: " + error);
        return kUsageError;
    }
    if (!options.to.empty() && !(to = lookback::readTimeBound(options.to, error))) {
        printProblem("--to: " + error);
        return kUsageError;
    }
    lookback::RecordingReader reader;
    if (!reader.read(options.reportFiles)) {
        printProblem(reader.error());
        return kUsageError;
    }
    const lookback::Recording& recording = reader.recording();
    const std::optional<lookback::RowRange> range = lookback::rowsBetween(recording, from, to);
    // An empty recording and an empty range both give no range. The line tells the two apart by
    // rows().
    if (!range) {
        printProblem(joinedNames(recording) +
                     (recording.rows() == 0 ? ": holds no row yet" : ": no row lies in the range given"));
        return kUsageError;
    }
    const record::Statistics statistics = lookback::statisticsOver(recording, range->first, range->last);
    if (options.json) {
        std::fputs(reportJson(recording, range->first, range->last, statistics).c_str(), stdout);
        return 0;
    }
    // The files named together, as one recording's line of the summary.
    record::RecordingFigures figures;
    // With files set to 1, summaryText skips its "N files, the last" wording and the byte total,
    // so bytes can stay unset.
    figures.files = 1;
    // The count is inclusive: rows 10 to 19 give 10 rows.
    figures.rows = range->last - range->first + 1;
    figures.fileName = joinedNames(recording);
    // This is the span between the first and last chosen rows, not the recording's full length.
    figures.seconds = recording.seconds[range->last] - recording.seconds[range->first];
    std::fputs(summaryText(statistics, recording.circuits(), figures).c_str(), stdout);
    return 0;
}

}  // namespace headless
