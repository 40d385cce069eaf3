/*
 * Drives the calibration panel of a loaded FormMain through its widgets and checks what it shows
 * and what it stores in PanelState. openOn triggers a circuit's calibration menu item. boxes and
 * type read and write the four text boxes, and stored reads the circuit's four floats through the
 * core member-pointer tables. Box order and stored order differ: Text1 is the current factor,
 * Text2 the current offset, Text3 the voltage factor and Text4 the voltage offset. The tests cover
 * enabling the menu items, captions and their wrapping, the Default, Set and Cancel buttons, the
 * lenient reading of typed text, and the status line restored afterwards.
 */
#include <QAction>
#include <QMenu>
#include <cfloat>
#include <cmath>

#include "form_fixture.h"
#include "panel/cell_wrap_label.h"
#include "panel/form_view.h"

namespace {

class CalibrationPanel : public FormFixture {
protected:
    // Reuses the fixture's form when one is loaded, else loads it, so a test can open several
    // circuits on one form in turn.
    panel::FormMain& openOn(int circuit) {
        panel::FormMain& f = form ? *form : load();
        panel::ui(f).circuit(circuit).calibrationItem->trigger();
        return f;
    }
    static std::array<QString, 4> boxes(const panel::FormMain& f) {
        return {panel::ui(f).Text1->text(), panel::ui(f).Text2->text(), panel::ui(f).Text3->text(),
                panel::ui(f).Text4->text()};
    }
    static void type(panel::FormMain& f, const std::array<QString, 4>& texts) {
        panel::ui(f).Text1->setText(texts[0]);
        panel::ui(f).Text2->setText(texts[1]);
        panel::ui(f).Text3->setText(texts[2]);
        panel::ui(f).Text4->setText(texts[3]);
    }
    // Current factor, voltage factor, current offset, voltage offset.
    static std::array<float, 4> stored(const panel::FormMain& f, int circuit) {
        // Circuits are numbered 1..6, and the core tables are indexed 0..5.
        const int i = circuit - 1;
        return {f.state().*core::kCurrentFactor[i], f.state().*core::kVoltageFactor[i],
                f.state().*core::kCurrentOffset[i], f.state().*core::kVoltageOffset[i]};
    }
};

using Boxes = std::array<QString, 4>;

// Each time the submenu is about to show, each item is enabled or disabled from its circuit's
// check box. A partially checked box keeps the item's previous state, so circuit 2 stays enabled
// after being checked.
TEST_F(CalibrationPanel, ItemsFollowTheCheckBoxesWhenTheSubmenuOpens) {
    panel::FormMain& f = load();
    auto enabled = [&f] {
        std::array<bool, 6> e{};
        for (int n = 1; n <= 6; ++n)
            e[static_cast<std::size_t>(n - 1)] = panel::ui(f).circuit(n).calibrationItem->isEnabled();
        return e;
    };
    const std::array<bool, 6> none{}, onlyTwo{false, true, false, false, false, false};

    emit panel::ui(f).mnuCalibrate->aboutToShow();
    EXPECT_EQ(enabled(), none);

    panel::ui(f).Check2->setCheckState(Qt::Checked);
    emit panel::ui(f).mnuCalibrate->aboutToShow();
    EXPECT_EQ(enabled(), onlyTwo);

    panel::ui(f).Check2->setCheckState(Qt::PartiallyChecked);
    emit panel::ui(f).mnuCalibrate->aboutToShow();
    EXPECT_EQ(enabled(), onlyTwo) << "a box in neither state leaves its item alone";

    panel::ui(f).Check2->setCheckState(Qt::Unchecked);
    emit panel::ui(f).mnuCalibrate->aboutToShow();
    EXPECT_EQ(enabled(), none);
}

// The boxes show the stored numbers in general format; freshly loaded, these are the factory
// values, such as 2 and 25.87 for circuit 1. Opening also records the circuit in CAL_FACTOR_CH and
// swaps the EVK21B picture for the calibration one.
TEST_F(CalibrationPanel, OpensOnTheNumbersInUseWithTheCircuitsCaptions) {
    struct Case {
        int circuit;
        Boxes shown;
        const char* title;
    };
    const Case cases[] = {{1, {"2", "0", "25.87", "0"}, "QZA4470KVT4 CALIBRATION"},
                          {5, {"8.065", "0", "60.17", "0"}, "QZD3320VT4 CALIBRATION"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.circuit);
        panel::FormMain& f = load();
        openOn(c.circuit);
        EXPECT_EQ(boxes(f), c.shown);
        EXPECT_EQ(panel::ui(f).Label7->text(), c.title);
        EXPECT_EQ(f.state().CAL_FACTOR_CH, c.circuit);
        EXPECT_EQ(f.state().CAL_FACTOR_Label, core::PanelState::kTrue);
        EXPECT_FALSE(panel::ui(f).Picture_CAL_FACTOR->isHidden());
        EXPECT_TRUE(panel::ui(f).Picture_EVK21B->isHidden());
    }
}

// Blanks are compared exactly. The default value is padded so that 2.000 and 20.000 end in the
// same column.
TEST_F(CalibrationPanel, CaptionsAreExactIncludingTheirBlanks) {
    panel::FormMain& f = openOn(1);
    EXPECT_EQ(panel::ui(f).Label_CAL->text(),
              "Adjust the I1 or V1 scaling and offset factors then click 'Set' to complete calibration.");
    EXPECT_EQ(panel::ui(f).I_scaling->text(), "Default I1scaling  =   2.000");
    EXPECT_EQ(panel::ui(f).I_offset->text(), "Default I1offset    =   0.000");
    EXPECT_EQ(panel::ui(f).V_scaling->text(), "Default V1scaling =  25.870");
    EXPECT_EQ(panel::ui(f).V_offset->text(), "Default V1offset   =    0.000");
    EXPECT_EQ(panel::ui(f).Equation_I->text(), "QZA4470K" + QString(72, ' ') + "LOAD" + QString(7, ' ') +
                                                   "= ( I1scaling * (CH00 S.E.) ) + I1offset" + QString(14, ' ') +
                                                   "CURRENT");

    openOn(6);
    EXPECT_EQ(panel::ui(f).Label7->text(), "QZE5590-1KJR CALIBRATION");
    EXPECT_EQ(panel::ui(f).Label_CAL->text(),
              "Adjust the I6 or V6 scaling and offset factors then click 'Set' to complete calibration.");
    EXPECT_EQ(panel::ui(f).I_scaling->text(), "Default I6scaling  =  20.000");
    EXPECT_EQ(panel::ui(f).V_scaling->text(), "Default V6scaling =    2.000");
    EXPECT_EQ(panel::ui(f).Equation_V->text(), "VOUT6" + QString(74, ' ') + "LOAD" + QString(7, ' ') +
                                                   "= ( V6scaling * (CH09 S.E.) ) + V6offset" + QString(14, ' ') +
                                                   "VOLTAGE");

    openOn(5);
    EXPECT_EQ(panel::ui(f).Equation_V->text(), "VOUT5" + QString(74, ' ') + "LOAD" + QString(7, ' ') + "=" +
                                                   QString(2, ' ') + "( ( V5scaling * (CH012 - CH13 DIFF) )" +
                                                   QString(14, ' ') + "VOLTAGE" + QString(5, ' ') +
                                                   "+ (CH13 S.E.) ) + V5offset");
}

// Lengths are counted in QChar. Circuit 5's voltage formula reaches 182 because its text goes on
// after VOLTAGE.
TEST_F(CalibrationPanel, FormulaCaptionsHaveTheirFullLengths) {
    const int lengths[6][2] = {{152, 152}, {151, 152}, {151, 151}, {149, 151}, {149, 182}, {130, 151}};
    load();
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        panel::FormMain& f = openOn(n);
        EXPECT_EQ(panel::ui(f).Equation_I->text().size(), lengths[n - 1][0]);
        EXPECT_EQ(panel::ui(f).Equation_V->text().size(), lengths[n - 1][1]);
    }
}

TEST_F(CalibrationPanel, FormulasShowNameFormulaAndClosingWordOnThreeLinesThatFit) {
    panel::FormMain& f = load();
    // If a label is not a CellWrapLabel, an empty list comes back, so the size check below fails
    // instead of crashing.
    auto shownLines = [](const QLabel* label) {
        const auto* wrapping = dynamic_cast<const panel::CellWrapLabel*>(label);
        return wrapping ? wrapping->shownLines() : QStringList();
    };
    for (int n = 1; n <= 6; ++n) {
        openOn(n);
        for (QLabel* label : {panel::ui(f).Equation_I, panel::ui(f).Equation_V}) {
            SCOPED_TRACE(label->text().toStdString());
            const QStringList lines = shownLines(label);
            ASSERT_EQ(lines.size(), 3);
            EXPECT_FALSE(lines[0].endsWith(' '));
            EXPECT_TRUE(lines[1].startsWith("LOAD       ="));
            EXPECT_TRUE(lines[2].startsWith(label == panel::ui(f).Equation_I ? "CURRENT" : "VOLTAGE"));
            const QFontMetrics metrics = label->fontMetrics();
            // Every shown line must fit the label's width, and the three lines together must fit
            // its height.
            for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width());
            EXPECT_LE(3 * metrics.lineSpacing(), label->contentsRect().height());
        }
        // Here the runs of blanks only line up the "=" and the numbers.
        for (QLabel* label :
             {panel::ui(f).I_scaling, panel::ui(f).I_offset, panel::ui(f).V_scaling, panel::ui(f).V_offset}) {
            // These captions must not wrap: each shows as one line equal to its text.
            EXPECT_EQ(shownLines(label), QStringList{label->text()});
        }
    }
    openOn(5);
    EXPECT_EQ(shownLines(panel::ui(f).Equation_V).back(), "VOLTAGE     + (CH13 S.E.) ) + V5offset")
        << "circuit 5's voltage formula goes on after VOLTAGE";
}

TEST_F(CalibrationPanel, DefaultThenCancelStoresNothing) {
    panel::FormMain& f = load();
    // Arguments follow the box order: current factor 7.5, current offset 0, voltage factor 25.87,
    // voltage offset 0.25.
    acquisition->setCircuitCalibration(2, 7.5f, 0.0f, 25.87f, 0.25f);
    openOn(2);
    // Default fills the boxes with circuit 2's factory numbers, 4.008 and 25.87, without storing
    // them.
    panel::ui(f).cmdDefault->click();
    EXPECT_EQ(boxes(f), (Boxes{"4.008", "0", "25.87", "0"}));
    EXPECT_EQ(panel::ui(f).Label7->text(), "QZA4480WNP6 CALIBRATION") << "Default touches only the boxes";
    EXPECT_FALSE(panel::ui(f).Picture_CAL_FACTOR->isHidden());

    // Cancel keeps the stored 7.5 and 0.25 and leaves CAL_FACTOR_CH at 2, so reopening shows the
    // stored numbers again.
    panel::ui(f).cmdCancel->click();
    EXPECT_EQ(stored(f, 2), (std::array<float, 4>{7.5f, 25.87f, 0.0f, 0.25f}));
    EXPECT_TRUE(panel::ui(f).Picture_CAL_FACTOR->isHidden());
    EXPECT_EQ(f.state().CAL_FACTOR_CH, 2);
    openOn(2);
    EXPECT_EQ(boxes(f), (Boxes{"7.5", "0", "25.87", "0.25"}));
}

TEST_F(CalibrationPanel, DefaultThenSetStoresTheFactoryCalibration) {
    struct Case {
        int circuit;
        float currentFactor, voltageFactor;
    };
    for (const Case& c : {Case{6, 20.0f, 2.0f}, Case{3, 20.0f, 25.87f}}) {
        SCOPED_TRACE(c.circuit);
        panel::FormMain& f = openOn(c.circuit);
        // Storing 1.5 everywhere first makes sure the later Default and Set visibly change all
        // four numbers.
        type(f, {"1.5", "1.5", "1.5", "1.5"});
        panel::ui(f).cmdSet->click();
        ASSERT_EQ(stored(f, c.circuit), (std::array<float, 4>{1.5f, 1.5f, 1.5f, 1.5f}));

        openOn(c.circuit);
        panel::ui(f).cmdDefault->click();
        panel::ui(f).cmdSet->click();
        EXPECT_EQ(stored(f, c.circuit), (std::array<float, 4>{c.currentFactor, c.voltageFactor, 0.0f, 0.0f}));
    }
}

TEST_F(CalibrationPanel, SetStoresEachBoxInItsOwnNumberAndShowsItBackInGeneralFormat) {
    panel::FormMain& f = openOn(4);
    // "25.870" is stored as 25.87f and shown back as "25.87", and "1E-2" comes back as "0.01". Set
    // hides the calibration picture and shows the EVK21B one again.
    type(f, {"1.5", "-0.25", "25.870", "1E-2"});
    panel::ui(f).cmdSet->click();
    EXPECT_EQ(stored(f, 4), (std::array<float, 4>{1.5f, 25.87f, -0.25f, 0.01f}));
    EXPECT_TRUE(panel::ui(f).Picture_CAL_FACTOR->isHidden());
    EXPECT_FALSE(panel::ui(f).Picture_EVK21B->isHidden());
    EXPECT_EQ(f.state().CAL_FACTOR_Label, core::PanelState::kFalse);
    EXPECT_EQ(f.state().CAL_FACTOR_CH, 4);

    openOn(4);
    EXPECT_EQ(boxes(f), (Boxes{"1.5", "-0.25", "25.87", "0.01"}));
}

TEST_F(CalibrationPanel, SetReadsTypedTextsLeniently) {
    struct Case {
        const char* typed;
        float stored;
    };
    // The typed texts go into Text2, the current offset I1_VOS. "1,5" stores 1 because the comma
    // ends the number, and " 12.5 V" skips the blank and stops at V.
    const Case cases[] = {{"", 0.0f}, {"abc", 0.0f}, {" 12.5 V", 12.5f}, {"1,5", 1.0f}, {"-3", -3.0f}, {"2E1", 20.0f}};
    panel::FormMain& f = load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        openOn(1);
        panel::ui(f).Text2->setText(QString::fromLatin1(c.typed));
        panel::ui(f).cmdSet->click();
        EXPECT_EQ(f.state().I1_VOS, c.stored);
    }

    openOn(1);
    // 1E39 is beyond the float range, so Text1 stores FLT_MAX rather than infinity.
    panel::ui(f).Text1->setText("1E39");
    panel::ui(f).cmdSet->click();
    EXPECT_TRUE(std::isfinite(f.state().I1_constant));
    EXPECT_EQ(f.state().I1_constant, FLT_MAX);
}

TEST_F(CalibrationPanel, SetAndCancelRestoreTheStatusLineOfTheRunState) {
    struct Case {
        int16_t state;
        const char* status;
    };
    const Case cases[] = {{0, "CHOOSE CURRENT SENSE TECHNIQUE"}, {1, "DATA AQUISITION"}, {2, "DATA AQUISITION PAUSED"}};
    panel::FormMain& f = load();
    for (QPushButton* button : {panel::ui(f).cmdSet, panel::ui(f).cmdCancel}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(button->text().toStdString() + " in state " + std::to_string(c.state));
            // Each case restores run state 0 before the next one, so every button and state pair
            // starts from the same point.
            enterRunState(c.state);
            openOn(1);
            button->click();
            EXPECT_EQ(panel::ui(f).Label7->text(), c.status);
            EXPECT_EQ(f.state().CAL_FACTOR_Label, core::PanelState::kFalse);
            enterRunState(0);
        }
    }
}

TEST_F(CalibrationPanel, ASecondPanelOpenedOverTheFirstReceivesTheSet) {
    panel::FormMain& f = openOn(1);
    panel::ui(f).Text1->setText("9");
    // Opening circuit 4 over circuit 1 reloads the boxes from circuit 4's stored numbers, so the
    // typed 9 is lost and Set goes to circuit 4 alone.
    openOn(4);
    EXPECT_EQ(panel::ui(f).Label7->text(), "QZB592XRWNP6 CALIBRATION");
    EXPECT_EQ(panel::ui(f).I_scaling->text(), "Default I4scaling  =   1.250");
    EXPECT_EQ(boxes(f), (Boxes{"1.25", "0", "25.87", "0"})) << "the typed 9 is dropped";

    panel::ui(f).Text1->setText("3");
    panel::ui(f).cmdSet->click();
    EXPECT_EQ(f.state().I4_constant, 3.0f);
    EXPECT_EQ(f.state().I1_constant, 2.0f);
}

TEST_F(CalibrationPanel, WithoutACircuitSetStoresNothingAndDefaultLeavesTheBoxes) {
    panel::FormMain& f = load();
    ASSERT_EQ(f.state().CAL_FACTOR_CH, 0);
    // With CAL_FACTOR_CH still 0, the panel has no circuit. Default leaves the typed boxes, and
    // Set stores nothing, so every circuit keeps its factory numbers from kDefaultCal.
    f.ShowCalView();
    type(f, {"99", "99", "99", "99"});
    panel::ui(f).cmdDefault->click();
    EXPECT_EQ(boxes(f), (Boxes{"99", "99", "99", "99"}));

    panel::ui(f).cmdSet->click();
    for (int n = 1; n <= 6; ++n) {
        const core::DefaultCal& factory = core::kDefaultCal[n - 1];
        EXPECT_EQ(stored(f, n), (std::array<float, 4>{factory.currentFactor, factory.voltageFactor, 0.0f, 0.0f}));
    }
    EXPECT_TRUE(panel::ui(f).Picture_CAL_FACTOR->isHidden());
    EXPECT_EQ(panel::ui(f).Label7->text(), "CHOOSE CURRENT SENSE TECHNIQUE");
}

}  // namespace
