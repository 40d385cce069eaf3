#include <cstring>

#include "form_fixture.h"
#include "panel/form_view.h"

// The collect step as the window runs it, one reply at a time.
TEST_F(FormFixture, CollectStepStoresTheReplyOfTheStepAndLabelsStepZero) {
    panel::FormMain& f = load();
    struct Case {
        int16_t step;
        const char* reply;  // bytes delivered over what the buffer held
        const double* input;
        double volts;
        bool labels;
    };
    const Case cases[] = {
        {1, "200000\r", &f.state().VoltageReadCH00, 0.0, false},
        {2, "000000\r", &f.state().VoltageReadCH01, -5.0, false},
        {0, "400000\r", &f.state().VoltageReadCH09, 5.0, true},
        {3, "", &f.state().VoltageReadCH02, 5.0, false},  // timeout: the previous code again
        {12, "2ZZZZZ\r", &f.state().VoltageReadCH14CH15, (2.0 - 2097152.0) * 5.0 / 2097152.0, false},
    };
    for (const Case& c : cases) {
        panel::ui(f).Label9->setText("untouched");
        collectReply(c.step, c.reply);
        EXPECT_DOUBLE_EQ(*c.input, c.volts) << "step " << c.step;
        EXPECT_EQ(panel::ui(f).Label9->text() != "untouched", c.labels) << "step " << c.step;
        if (c.labels) {
            EXPECT_EQ(panel::ui(f).Label9->text(), "400000");
            EXPECT_EQ(panel::ui(f).LoggerText->text(), "5");
        }
    }

    // A step number the worker never produces stores nothing.
    const double before = f.state().VoltageReadCH00;
    collectReply(13, "000000\r");
    EXPECT_EQ(f.state().VoltageReadCH00, before);
}
