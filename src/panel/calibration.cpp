// The calibration panel: shows and edits the scaling factors and offsets of
// one circuit at a time. Only Set changes the stored numbers.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "measure/number_format.h"
#include "panel/FormMain.h"
#include "panel/calibration_texts.h"
#include "panel/picture_box.h"
#include "panel/text_box.h"

namespace panel {
namespace {

bool isCircuit(int n) { return n >= 1 && n <= measure::kCircuitCount; }

QString boxText(float value) { return QString::fromStdString(measure::generalFormat(value)); }

// Typed texts are not validated: whatever does not read as a number is 0.
float typedNumber(const QLineEdit* box) { return measure::lenientParseSingle(box->text().toStdString()); }

}  // namespace

// The items follow the check boxes as they are when the submenu opens; a
// box in its third state leaves its item as it was.
void FormMain::mnuCalibrate_Click() {
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        QAction* item = circuit(n).calibrationItem;
        const Qt::CheckState state = circuit(n).check->checkState();
        if (state == Qt::Checked) {
            item->setEnabled(true);
        } else if (state == Qt::Unchecked) {
            item->setEnabled(false);
        }
    }
}

// Opening another circuit's panel over an open one simply refills it; what
// was typed and not set is dropped.
void FormMain::CalibrationItem_Click(int n) {
    if (!isCircuit(n)) return;
    acquisition_.openCalibration(n);
    ShowCalView();
    Picture_CAL_FACTOR->clearDrawing();

    const CalibrationCaptions& captions = calibrationCaptions(n);
    Label_CAL->setText(QString::fromStdString(captions.instruction));
    Equation_I->setText(QString::fromStdString(captions.equationI));
    I_scaling->setText(QString::fromStdString(captions.iScaling));
    I_offset->setText(QString::fromStdString(captions.iOffset));
    Equation_V->setText(QString::fromStdString(captions.equationV));
    V_scaling->setText(QString::fromStdString(captions.vScaling));
    V_offset->setText(QString::fromStdString(captions.vOffset));

    const int i = n - 1;
    const core::PanelState& s = state();
    showText(Text1, boxText(s.*core::kCurrentFactor[i]));
    showText(Text2, boxText(s.*core::kCurrentOffset[i]));
    showText(Text3, boxText(s.*core::kVoltageFactor[i]));
    showText(Text4, boxText(s.*core::kVoltageOffset[i]));

    Label7->setText(QString::fromStdString(captions.title));
}

// Fills the boxes with the factory calibration, the same numbers start-up
// stores; nothing is stored until Set.
void FormMain::cmdDefault_Click() {
    const int n = acquisition_.calibrationCircuit();
    if (!isCircuit(n)) return;
    const core::DefaultCal& factory = core::kDefaultCal[n - 1];
    showText(Text1, boxText(factory.currentFactor));
    showText(Text2, boxText(0.0f));
    showText(Text3, boxText(factory.voltageFactor));
    showText(Text4, boxText(0.0f));
}

// CAL_FACTOR_CH keeps its value after Set and Cancel.
void FormMain::cmdSet_Click() {
    const int n = acquisition_.calibrationCircuit();
    if (isCircuit(n)) {
        acquisition_.setCircuitCalibration(n, typedNumber(Text1), typedNumber(Text2), typedNumber(Text3),
                                           typedNumber(Text4));
    }
    ShowBoardView();
    acquisition_.closeCalibration();
    restoreStatusLine();
}

// The boxes keep what was typed until the next opening refills them.
void FormMain::cmdCancel_Click() {
    ShowBoardView();
    acquisition_.closeCalibration();
    restoreStatusLine();
}

// Replaces the panel's title with the message of the run state.
void FormMain::restoreStatusLine() {
    switch (acquisition_.runState()) {
        case acquire::RunState::Choosing:
            Label7->setText(QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE"));
            break;
        case acquire::RunState::Acquiring:
            Label7->setText(QStringLiteral("DATA AQUISITION"));
            break;
        case acquire::RunState::Paused:
            Label7->setText(QStringLiteral("DATA AQUISITION PAUSED"));
            break;
    }
}

}  // namespace panel
