/*
 * Drives the form's buttons from the keyboard: Return, keypad Enter and Space are each sent to
 * whichever widget holds focus, after checking that focus sits on START after PAUSE, or on OK once
 * the jumper figure is drawn. Each key gets a freshly loaded form, so one key's effect cannot
 * carry into the next. A last test checks that Enter in a text box or on a check box clicks no
 * button.
 */
#include <QComboBox>
#include <QTest>

#include "form_fixture.h"
#include "panel/form_view.h"

namespace {

// One key with its modifiers, named so a failing check says which key it was.
struct KeyPress {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Enter carries KeypadModifier because Qt reports the numeric keypad's Enter that way.
const KeyPress kActivatingKeys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                                    {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                                    {"Space", Qt::Key_Space, Qt::NoModifier}};

// Sends the key to the focused widget, not to a chosen one, so the test depends on where focus
// really is.
void press(panel::FormMain& f, const KeyPress& k) { QTest::keyClick(f.focusWidget(), k.key, k.modifiers); }

}  // namespace

// After PAUSE the focus is on START, so the key that activates a focused
// button resumes acquisition.
TEST_F(FormFixture, EachActivatingKeyOnStartAfterPauseResumes) {
    for (const KeyPress& k : kActivatingKeys) {
        SCOPED_TRACE(k.name);
        panel::FormMain& f = load();
        panel::ui(f).Check1->setChecked(true);
        // PAUSE is clicked without a START first; this click is what moves focus to START.
        f.Command_PAUSE_Click();
        ASSERT_EQ(f.focusWidget(), panel::ui(f).Command_START);
        press(f, k);
        EXPECT_EQ(f.state().DATA_ACQ_State, 1);
        EXPECT_EQ(panel::ui(f).Label7->text(), "DATA AQUISITION");
        EXPECT_EQ(link->Thread_Running(), 1);
        // Destroying the form here means the next pass starts without a running worker thread.
        form.reset();  // ends the worker
    }
}

TEST_F(FormFixture, EachActivatingKeyOnOkConfirmsTheJumpers) {
    for (const KeyPress& k : kActivatingKeys) {
        SCOPED_TRACE(k.name);
        panel::FormMain& f = load();
        panel::ui(f).Check3->setChecked(true);
        // Index 4 is the fifth gain; Combo1_Click applies it and DrawJumperFigure shows the jumper
        // panel with focus on OK.
        panel::ui(f).Combo1->setCurrentIndex(4);
        f.Combo1_Click();
        f.DrawJumperFigure();
        ASSERT_EQ(f.focusWidget(), panel::ui(f).cmdOK);
        press(f, k);
        EXPECT_EQ(f.state().Jumper_Setting, 1);
        EXPECT_FALSE(panel::ui(f).Picture_EVK21B->isHidden());
    }
}

// No button is a default: Enter on a box or a check box clicks nothing.
TEST_F(FormFixture, EnterElsewhereClicksNoButton) {
    panel::FormMain& f = load();
    panel::ui(f).circuit(1).calibrationItem->trigger();
    panel::ui(f).Text1->setFocus();
    QTest::keyClicks(panel::ui(f).Text1, "7");
    QTest::keyClick(f.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(panel::ui(f).Picture_CAL_FACTOR->isHidden()) << "neither Set nor Cancel ran";
    // The factor keeps its loaded 2.0, so the typed 7 was never stored.
    EXPECT_EQ(f.state().I1_constant, 2.0f);

    panel::ui(f).Check1->setChecked(true);
    // START is enabled by hand so that a refusal cannot come from a disabled button.
    panel::ui(f).Command_START->setEnabled(true);
    panel::ui(f).Check1->setFocus();
    QTest::keyClick(f.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.state().DATA_ACQ_State, 0) << "START did not run";
    EXPECT_TRUE(panel::ui(f).Check1->isChecked());
}
