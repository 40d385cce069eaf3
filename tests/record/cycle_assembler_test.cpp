// The steps of a scan put together into cycles, across stops of the run.
#include "record/cycle_assembler.h"

#include <gtest/gtest.h>

#include "measure/reading_code.h"
#include "record/csv_reader.h"
#include "record/session.h"
#include "temp_folder.h"

namespace {

constexpr uint8_t kAllCircuits = 0x3F;

// Inputs of two load situations, apart in every input.
double inputBefore(int step) { return 0.10 + 0.01 * step; }
double inputAfter(int step) { return 0.30 + 0.02 * step; }

// Collect steps `first` to `last` (wrapping after 12) as the run reads them
// with `input`; the cycles they complete go to `session`.
std::vector<record::Cycle> readSteps(record::CycleAssembler& assembler, core::PanelState& s, int first, int count,
                                     double (*input)(int), record::Session& session) {
    std::vector<record::Cycle> cycles;
    for (int i = 0; i < count; ++i) {
        const int step = (first + i) % core::kInputCount;
        s.*measure::kStepInput[step] = input(step);
        if (std::optional<record::Cycle> cycle = assembler.stepStored(step, s)) {
            session.add(*cycle);
            cycles.push_back(*cycle);
        }
    }
    return cycles;
}

// Stopped five steps into a cycle, the loads changed meanwhile: the next
// cycle is made of steps read after the START alone, as the run publishes
// it, as it is recorded and as the statistics count it. A worker that scans
// on from elsewhere than where it stopped must not let the steps kept from
// before complete a cycle.
TEST(CycleAssembler, NoCycleMixesStepsFromBeforeAndAfterAStop) {
    core::PanelState after;
    core::LoadDefaultCal(after);
    for (int step = 0; step < core::kInputCount; ++step) after.*measure::kStepInput[step] = inputAfter(step);
    const auto afterLoads = record::loadsOf(after, kAllCircuits);

    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "RESET" : "PAUSE");
        recordtest::TempFolder dir;
        record::Session session(16);
        std::string error;
        ASSERT_TRUE(session.startRecording(dir.file("run.csv"), {"simulated"}, record::ExistingFile::Refuse, error))
            << error;
        core::PanelState s;
        core::LoadDefaultCal(s);
        record::CycleAssembler assembler;
        assembler.beginStretch(kAllCircuits, true);
        ASSERT_EQ(readSteps(assembler, s, 0, core::kInputCount, inputBefore, session).size(), 1U);
        EXPECT_TRUE(readSteps(assembler, s, 0, 5, inputBefore, session).empty());

        assembler.beginStretch(kAllCircuits, reset);
        // Steps 5 to 12 complete nothing: 0 to 4 were read before the stop.
        EXPECT_TRUE(readSteps(assembler, s, 5, 8, inputAfter, session).empty());
        const std::vector<record::Cycle> next = readSteps(assembler, s, 0, 5, inputAfter, session);
        ASSERT_EQ(next.size(), 1U);
        session.stopRecording();

        const auto recording = record::readRecordingFile(dir.file("run.csv"), error);
        ASSERT_TRUE(recording) << error;
        ASSERT_EQ(recording->rows.size(), 2U);
        for (int n = 1; n <= 6; ++n) {
            const auto i = static_cast<std::size_t>(n - 1);
            EXPECT_EQ(next[0].load(n).current, afterLoads[i].current) << "published I" << n;
            EXPECT_EQ(next[0].load(n).voltage, afterLoads[i].voltage) << "published V" << n;
            ASSERT_TRUE(recording->rows[1].values[2 * i]) << n;
            EXPECT_EQ(*recording->rows[1].values[2 * i], afterLoads[i].current) << "recorded I" << n;
            // After a RESET (a new run) the statistics start afresh with it.
            const record::Summary& current = session.statistics().circuit(n).current;
            EXPECT_EQ(current.n, reset ? 1U : 2U) << n;
            EXPECT_EQ(current.max, afterLoads[i].current) << "statistics I" << n;
        }
    }
}

}  // namespace
