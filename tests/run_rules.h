#pragma once

// The rules of a run as one table of plain values: a run brought into some
// state, one request, and what becomes of it. The acquire suite asks the
// Acquisition itself, the panel suite the window's controls, the remote
// suite the command table over a real run: each edge must give the same
// outcome as the table.

#include <QObject>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "acquire/acquisition.h"
#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"
#include "process_until.h"

namespace runrules {

// What a case does to the run, set-up and request alike.
enum class Step { ChooseOne, ChooseOneAndThree, PickGain25, PickGain20, ConfirmJumpers, Start, Pause, Reset };

struct Case {
    const char* name;
    std::vector<Step> before;  // through the Acquisition
    Step request;              // through the edge under test
    acquire::Outcome expected;
};

using acquire::Outcome;
using S = Step;

// Jumpers are asked for, as in the window program.
// clang-format off
inline const std::vector<Case> kCases = {
    {"START with nothing chosen",             {},                                         S::Start, Outcome::NoCircuitChosen},
    {"START with circuit 1",                  {S::ChooseOne},                             S::Start, Outcome::Done},
    {"START, circuit 3's gain unconfirmed",   {S::ChooseOneAndThree, S::PickGain25},      S::Start, Outcome::GainNotConfirmed},
    {"START, circuit 3's jumpers confirmed",  {S::ChooseOneAndThree, S::PickGain25, S::ConfirmJumpers}, S::Start, Outcome::Done},
    {"a new gain asks for the jumpers again", {S::ChooseOneAndThree, S::PickGain25, S::ConfirmJumpers, S::PickGain20}, S::Start, Outcome::GainNotConfirmed},
    {"START while acquiring",                 {S::ChooseOne, S::Start},                   S::Start, Outcome::AlreadyAcquiring},
    {"START after PAUSE",                     {S::ChooseOne, S::Start, S::Pause},         S::Start, Outcome::Done},
    {"START after RESET",                     {S::ChooseOne, S::Start, S::Reset},         S::Start, Outcome::NoCircuitChosen},
    {"a choice while acquiring",              {S::ChooseOne, S::Start},                   S::ChooseOneAndThree, Outcome::AlreadyAcquiring},
    {"a choice while paused",                 {S::ChooseOne, S::Start, S::Pause},         S::ChooseOneAndThree, Outcome::SelectionLocked},
    {"a choice after RESET",                  {S::ChooseOne, S::Start, S::Reset},         S::ChooseOneAndThree, Outcome::Done},
    {"a gain while circuit 3 is acquired",    {S::ChooseOneAndThree, S::PickGain25, S::ConfirmJumpers, S::Start}, S::PickGain20, Outcome::GainLocked},
    {"a gain once paused",                    {S::ChooseOneAndThree, S::PickGain25, S::ConfirmJumpers, S::Start, S::Pause}, S::PickGain20, Outcome::Done},
    {"PAUSE while acquiring",                 {S::ChooseOne, S::Start},                   S::Pause, Outcome::Done},
};
// clang-format on

inline const char* outcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Done:
            return "Done";
        case Outcome::NoCircuitChosen:
            return "NoCircuitChosen";
        case Outcome::GainNotConfirmed:
            return "GainNotConfirmed";
        case Outcome::AlreadyAcquiring:
            return "AlreadyAcquiring";
        case Outcome::SelectionLocked:
            return "SelectionLocked";
        case Outcome::GainLocked:
            return "GainLocked";
        case Outcome::NotAGain:
            return "NotAGain";
        case Outcome::Closing:
            return "Closing";
        case Outcome::NoThread:
            return "NoThread";
    }
    return "?";
}

// Every outcome, to find one by its text.
constexpr std::array<Outcome, 9> kOutcomes = {Outcome::Done,
                                              Outcome::NoCircuitChosen,
                                              Outcome::GainNotConfirmed,
                                              Outcome::AlreadyAcquiring,
                                              Outcome::SelectionLocked,
                                              Outcome::GainLocked,
                                              Outcome::NotAGain,
                                              Outcome::Closing,
                                              Outcome::NoThread};

// The request of a step, asked of the Acquisition itself.
inline Outcome ask(acquire::Acquisition& acquisition, Step step) {
    switch (step) {
        case Step::ChooseOne:
            return acquisition.requestCircuits(0b1);
        case Step::ChooseOneAndThree:
            return acquisition.requestCircuits(0b101);
        case Step::PickGain25:
            return acquisition.requestGain(25.0f);
        case Step::PickGain20:
            return acquisition.requestGain(20.0f);
        case Step::ConfirmJumpers:
            acquisition.confirmJumpers();
            return Outcome::Done;
        case Step::Start:
            return acquisition.requestStart();
        case Step::Pause:
            return acquisition.requestPause();
        case Step::Reset:
            acquisition.requestReset();
            return Outcome::Done;
    }
    return Outcome::Done;
}

// A run on the simulated board in-process, brought back to the start of a
// case by the load handler's preparation.
class SimulatedRun {
public:
    SimulatedRun() {
        auto board = std::make_shared<boardlink::sim::SimulatedBoard>();
        board->setNoiseCodes(0);
        auto driver = std::make_shared<boardlink::sim::SimulatedDriver>(board);
        driver->setInstantReads(true);
        link = std::make_unique<boardlink::ControllerLink>(driver);
        acquisition = std::make_unique<acquire::Acquisition>(*link);
        acquisition->setJumpersAsked(true);
        acquisition->identify();
    }
    ~SimulatedRun() {
        acquisition->close();
        link->JoinWorker();
    }
    // Sets the run up for `c`; false when a set-up step was itself refused.
    bool setUp(const Case& c) {
        acquisition->close();
        processUntil([this] { return link->Thread_Running() == 0; });
        link->JoinWorker();
        acquisition->prepare();
        acquisition->forgetGainChoice();
        for (Step step : c.before) {
            if (ask(*acquisition, step) != Outcome::Done) return false;
        }
        return true;
    }

    std::unique_ptr<boardlink::ControllerLink> link;
    std::unique_ptr<acquire::Acquisition> acquisition;
};

}  // namespace runrules

namespace acquire {
// For GoogleTest's messages.
inline void PrintTo(Outcome outcome, std::ostream* out) { *out << runrules::outcomeName(outcome); }
}  // namespace acquire
