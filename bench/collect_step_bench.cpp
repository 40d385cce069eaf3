// The collect step on the window's thread: the handler itself, and the whole
// way from the worker's queued notification through the hidden button's click.

#include <QCoreApplication>
#include <algorithm>

#include "bench_support.h"

namespace {

boardlink::CollectNotice replyOfStep(int16_t step) {
    boardlink::CollectNotice notice;
    notice.step = step;
    const char reply[] = "2ABCDE";
    std::copy(reply, reply + notice.replyFront.size(), notice.replyFront.begin());
    return notice;
}

// The collect step with a reply handed over, and the window's part of it:
// step 0 also writes the two diagnostic labels.
void CollectStepHandler(benchmark::State& state) {
    bench::SimulatedWindow w(true);
    const boardlink::CollectNotice notice = replyOfStep(static_cast<int16_t>(state.range(0)));
    for (auto _ : state) w.acquisition->collect(notice);
    benchmark::DoNotOptimize(w.form->state().VoltageReadCH09);
}
BENCHMARK(CollectStepHandler)->ArgName("step")->Arg(1)->Arg(0);

// What one scan step costs the window's thread: the queued call the worker
// posts, dispatched by the event loop to the Acquisition.
void CollectStepQueued(benchmark::State& state) {
    bench::SimulatedWindow w(true);
    panel::ui(*w.form).MAINtimer->stop();  // only the notification in the queue
    const boardlink::CollectNotice notice = replyOfStep(static_cast<int16_t>(state.range(0)));
    for (auto _ : state) {
        w.acquisition->postCollect(notice);
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(w.form->state().VoltageReadCH00);
}
BENCHMARK(CollectStepQueued)->ArgName("step")->Arg(1)->Arg(0);

}  // namespace

int main(int argc, char** argv) { return bench::runWithApplication(argc, argv); }
