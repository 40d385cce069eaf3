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
    state().CAL_FACTOR_Label = core::PanelState::kTrue;
    state().CAL_FACTOR_CH = static_cast<int16_t>(n);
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
    if (!isCircuit(state().CAL_FACTOR_CH)) return;
    const core::DefaultCal& factory = core::kDefaultCal[state().CAL_FACTOR_CH - 1];
    showText(Text1, boxText(factory.currentFactor));
    showText(Text2, boxText(0.0f));
    showText(Text3, boxText(factory.voltageFactor));
    showText(Text4, boxText(0.0f));
}

// CAL_FACTOR_CH keeps its value after Set and Cancel.
void FormMain::cmdSet_Click() {
    if (isCircuit(state().CAL_FACTOR_CH)) {
        const int i = state().CAL_FACTOR_CH - 1;
        core::PanelState& s = state();
        s.*core::kCurrentFactor[i] = typedNumber(Text1);
        s.*core::kVoltageFactor[i] = typedNumber(Text3);
        s.*core::kCurrentOffset[i] = typedNumber(Text2);
        s.*core::kVoltageOffset[i] = typedNumber(Text4);
    }
    ShowBoardView();
    state().CAL_FACTOR_Label = core::PanelState::kFalse;
    restoreStatusLine();
}

// The boxes keep what was typed until the next opening refills them.
void FormMain::cmdCancel_Click() {
    ShowBoardView();
    state().CAL_FACTOR_Label = core::PanelState::kFalse;
    restoreStatusLine();
}

// Replaces the panel's title with the message of the run state; in an
// unknown state the status line is left alone.
void FormMain::restoreStatusLine() {
    switch (state().DATA_ACQ_State) {
        case core::kChoosing:
            Label7->setText(QStringLiteral("CHOOSE CURRENT SENSE TECHNIQUE"));
            break;
        case core::kAcquiring:
            Label7->setText(QStringLiteral("DATA AQUISITION"));
            break;
        case core::kPaused:
            Label7->setText(QStringLiteral("DATA AQUISITION PAUSED"));
            break;
        default:
            break;
    }
}

}  // namespace panel
