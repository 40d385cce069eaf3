/*
 * Builds the fixed captions of the calibration panel for each circuit from a constant table. Each
 * formula caption is stored as up to six text pieces, each with a count of blanks before it, and
 * spell joins them. buildAll turns every table row into a CalibrationCaptions and adds an
 * instruction sentence made from the circuit number. calibrationCaptions builds the set once and
 * hands out entries by circuit number.
 */
#include "panel/calibration_texts.h"

#include <array>
#include <cstddef>

namespace panel {
namespace {

// A caption written as text pieces, each preceded by a run of blanks. The
// runs are counted rather than typed so that they can be read and checked.
struct Piece {
    // Counts the blanks written before the text; it is 0 for the first piece of every caption in
    // the table.
    int blanksBefore;
    const char* text;
};
using Spelling = std::array<Piece, 6>;  // unused pieces have a null text

// There is one row per circuit, in circuit order: row 0 is circuit 1.
struct CircuitSpelling {
    const char* title;
    Spelling equationI;
    Spelling equationV;
    const char* iScaling;
    const char* iOffset;
    const char* vScaling;
    const char* vOffset;
};

// clang-format off
constexpr CircuitSpelling kSpellings[measure::kCircuitCount] = {
    {"QZA4470KVT4 CALIBRATION",
     {{{0, "QZA4470K"}, {72, "LOAD"}, {7, "= ( I1scaling * (CH00 S.E.) ) + I1offset"}, {14, "CURRENT"}}},
     {{{0, "VOUT1"}, {75, "LOAD"}, {7, "= ( V1scaling * (CH01 S.E.) ) + V1offset"}, {14, "VOLTAGE"}}},
     "Default I1scaling  =   2.000", "Default I1offset    =   0.000",
     "Default V1scaling =  25.870", "Default V1offset   =    0.000"},
    {"QZA4480WNP6 CALIBRATION",
     {{{0, "QZA4480"}, {72, "LOAD"}, {7, "= ( I2scaling * (CH02 S.E.) ) + I2offset"}, {14, "CURRENT"}}},
     {{{0, "VOUT2"}, {75, "LOAD"}, {7, "= ( V2scaling * (CH03 S.E.) ) + V2offset"}, {14, "VOLTAGE"}}},
     "Default I2scaling  =   4.008", "Default I2offset    =   0.000",
     "Default V2scaling =  25.870", "Default V2offset   =    0.000"},
    {"QZB558WNP6 CALIBRATION",
     {{{0, "QZB558"}, {73, "LOAD"}, {7, "= ( ( I3scaling/ Gain) * (CH04 S.E.) ) + I3offset"}, {5, "CURRENT"}}},
     {{{0, "VOUT3"}, {74, "LOAD"}, {7, "= ( V3scaling * (CH05 S.E.) ) + V3offset"}, {14, "VOLTAGE"}}},
     "Default I3scaling  =  20.000", "Default I3offset    =    0.000",
     "Default V3scaling =  25.870", "Default V3offset   =    0.000"},
    {"QZB592XRWNP6 CALIBRATION",
     {{{0, "QZB592XR"}, {71, "LOAD"}, {7, "= ( ( I4scaling * (CH06 - CH07 DIFF) ) + I4offset"}, {3, "CURRENT"}}},
     {{{0, "VOUT4"}, {74, "LOAD"}, {7, "= ( V4scaling * (CH08 S.E.) ) + V4offset"}, {14, "VOLTAGE"}}},
     "Default I4scaling  =   1.250", "Default I4offset    =    0.000",
     "Default V4scaling =  25.870", "Default V4offset   =    0.000"},
    {"QZD3320VT4 CALIBRATION",
     {{{0, "QZD3320"}, {72, "LOAD"}, {7, "= ( ( I5scaling * (CH10 - CH11 DIFF) ) + I5offset"}, {3, "CURRENT"}}},
     // The voltage of this circuit adds an unscaled input, so its formula
     // runs on after VOLTAGE on the third line.
     {{{0, "VOUT5"},
       {74, "LOAD"},
       {7, "="},
       {2, "( ( V5scaling * (CH012 - CH13 DIFF) )"},
       {14, "VOLTAGE"},
       {5, "+ (CH13 S.E.) ) + V5offset"}}},
     "Default I5scaling  =    8.065", "Default I5offset    =    0.000",
     "Default V5scaling =  60.170", "Default V5offset   =    0.000"},
    {"QZE5590-1KJR CALIBRATION",
     {{{0, "ADC DIRECT MEASURE QZE5590-1KJR"},
       {29, "LOAD"},
       {7, "= ( ( I6scaling * (CH14 - CH15 DIFF) ) + I6offset"},
       {3, "CURRENT"}}},
     {{{0, "VOUT6"}, {74, "LOAD"}, {7, "= ( V6scaling * (CH09 S.E.) ) + V6offset"}, {14, "VOLTAGE"}}},
     "Default I6scaling  =  20.000", "Default I6offset    =    0.000",
     "Default V6scaling =    2.000", "Default V6offset   =    0.000"},
};
// clang-format on

std::string spell(const Spelling& pieces) {
    std::string text;
    for (const Piece& piece : pieces) {
        // Pieces left out of a row's initializer are zero-filled, so their text is null, and the
        // first such piece ends the caption.
        if (!piece.text) break;
        // Circuit 1's voltage caption spells out as VOUT1, 75 blanks, LOAD, 7 blanks, the formula,
        // 14 blanks and VOLTAGE.
        text.append(static_cast<std::size_t>(piece.blanksBefore), ' ');
        text += piece.text;
    }
    return text;
}

// For circuit 3 this reads: Adjust the I3 or V3 scaling and offset factors then click 'Set' to
// complete calibration.
std::string instruction(int circuit) {
    const std::string n = std::to_string(circuit);
    return "Adjust the I" + n + " or V" + n + " scaling and offset factors then click 'Set' to complete calibration.";
}

std::array<CalibrationCaptions, measure::kCircuitCount> buildAll() {
    std::array<CalibrationCaptions, measure::kCircuitCount> all;
    // Index i holds circuit i + 1, matching the table rows.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const CircuitSpelling& s = kSpellings[i];
        all[i] = {s.title,
                  instruction(static_cast<int>(i) + 1),
                  spell(s.equationI),
                  spell(s.equationV),
                  s.iScaling,
                  s.iOffset,
                  s.vScaling,
                  s.vOffset};
    }
    return all;
}

}  // namespace

const CalibrationCaptions& calibrationCaptions(int circuit) {
    // The array is built on the first call only; later calls return references into the same
    // array, which lasts until the program ends.
    static const std::array<CalibrationCaptions, measure::kCircuitCount> all = buildAll();
    // A circuit outside 1 to the circuit count makes at() throw std::out_of_range; circuit 0
    // becomes a huge index after the cast and throws too.
    return all.at(static_cast<std::size_t>(circuit - 1));
}

}  // namespace panel
