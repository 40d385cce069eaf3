// The table of run rules asked through the command table over a real run on
// the simulated board: a refusal is an SCPI error whose text names the
// Acquisition's reason.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "record/session.h"
#include "remote/commands.h"
#include "remote/run_instrument.h"
#include "run_rules.h"

namespace {

using acquire::Outcome;
using runrules::Step;

const char* lineOf(Step step) {
    switch (step) {
        case Step::ChooseOne:
            return "ROUT:CIRC (@1)";
        case Step::ChooseOneAndThree:
            return "ROUT:CIRC (@1,3)";
        case Step::PickGain25:
            return "CIRC3:GAIN 25";
        case Step::PickGain20:
            return "CIRC3:GAIN 20";
        case Step::Start:
            return "INIT";
        case Step::Pause:
            return "ABOR";
        case Step::Reset:
            return "*RST";
        case Step::ConfirmJumpers:
            break;  // no command: only someone shown the figure confirms
    }
    return "";
}

class RunRulesOverScpi : public ::testing::Test {
protected:
    RunRulesOverScpi()
        : instrument_(*run_.acquisition, session_, record::RecordingInfo{"simulated"}),
          commands_(instrument_, openFolder(), "0.1.0") {}

    remote::FileFolder openFolder() {
        std::string error;
        return *remote::FileFolder::open(files_.path().toStdString(), error);
    }
    // The outcome a client reads back from the error queue.
    Outcome ask(Step step) {
        const remote::ParsedLine parsed = remote::parseLine(lineOf(step));
        EXPECT_FALSE(parsed.syntaxError);
        std::optional<remote::Error> error;
        for (const remote::Command& command : parsed.commands) {
            const remote::Outcome outcome = commands_.execute(command, client_);
            if (outcome.error) error = outcome.error;
        }
        if (!error) return Outcome::Done;
        if (error->detail == "already acquiring") return Outcome::AlreadyAcquiring;
        for (Outcome o : runrules::kOutcomes) {
            if (error->detail == acquire::outcomeText(o)) return o;
        }
        ADD_FAILURE() << "no outcome reads \"" << error->detail << "\"";
        return Outcome::Done;
    }

    QTemporaryDir files_;
    runrules::SimulatedRun run_;
    record::Session session_;
    remote::RunInstrument instrument_;
    remote::Commands commands_;
    remote::Client client_;
};

TEST_F(RunRulesOverScpi, TheCommandsGiveTheTablesOutcomes) {
    for (const runrules::Case& c : runrules::kCases) {
        ASSERT_TRUE(run_.setUp(c)) << c.name;
        EXPECT_EQ(ask(c.request), c.expected) << c.name;
    }
}

}  // namespace
