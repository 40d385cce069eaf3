#include "panel/FormMain.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

// The pictures are compiled into this static library; nothing else refers to
// them, so the linker would drop them unless they are registered explicitly.
static void registerPictures() { Q_INIT_RESOURCE(assets); }

namespace panel {

FormMain::FormMain(acquire::Acquisition& acquisition, QWidget* parent)
    : QMainWindow(parent), acquisition_(acquisition) {
    registerPictures();
    buildWindow();
    connectHandlers();
    showAcquisition();
    urlOpener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

// The run outlives the window: late steps of a closing worker are then
// collected without it.
FormMain::~FormMain() { acquisition_.close(); }

// The window's widgets follow the run, whoever changed it. Someone can see
// the jumper figure here, so a new gain waits for OK before circuit 3 starts.
void FormMain::showAcquisition() {
    acquisition_.setJumpersAsked(true);
    connect(&acquisition_, &acquire::Acquisition::stepStored, this, &FormMain::CollectDone_Click);
    connect(&acquisition_, &acquire::Acquisition::runControlled, this, &FormMain::showRunControl);
    connect(&acquisition_, &acquire::Acquisition::selectionChanged, this, &FormMain::showSelection);
    connect(&acquisition_, &acquire::Acquisition::gainChanged, this, &FormMain::showGainInList);
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        connect(circuit(n).check, &QCheckBox::stateChanged, this, &FormMain::askForCircuits);
    }
}

bool FormMain::ticked(int n) const { return circuit(n).check->checkState() == Qt::Checked; }

void FormMain::insertFileItems(const QList<QAction*>& items) { mnuFile->insertActions(mnuExit, items); }

void FormMain::insertFileSeparator() { mnuFile->insertSeparator(mnuExit); }

void FormMain::addViewItem(QAction* item) { mnuView->addAction(item); }

bool FormMain::closing() const { return Timer1->isActive() || unloading_; }

// The gain list shows the gain in force, whoever set it; picking an entry is
// still the user's (it also asks for the jumpers).
void FormMain::showGainInList() {
    for (std::size_t i = 0; i < core::kGains.size(); ++i) {
        if (core::kGains[i] == acquisition_.gain()) Combo1->setCurrentIndex(static_cast<int>(i));
    }
}

void FormMain::connectHandlers() {
    connect(ExitBtn, &QPushButton::clicked, this, &FormMain::ExitBtn_Click);
    connect(mnuExit, &QAction::triggered, this, &FormMain::mnuExit_Click);
    connect(mnuFile, &QMenu::aboutToShow, this, &FormMain::fileMenuOpening);
    connect(Timer1, &QTimer::timeout, this, &FormMain::Timer1_Timer);
    connect(MAINtimer, &QTimer::timeout, this, &FormMain::MAINtimer_Timer);
    connect(Command_START, &QPushButton::clicked, this, &FormMain::Command_START_Click);
    connect(Command_PAUSE, &QPushButton::clicked, this, &FormMain::Command_PAUSE_Click);
    connect(Command_RESET, &QPushButton::clicked, this, &FormMain::Command_RESET_Click);
    // The user picking an entry, not a programmatic change of the index.
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, &FormMain::Combo1_Click);
    connect(cmdOK, &QPushButton::clicked, this, &FormMain::cmdOK_Click);
    connect(mnuCalibrate, &QMenu::aboutToShow, this, &FormMain::mnuCalibrate_Click);
    connect(cmdDefault, &QPushButton::clicked, this, &FormMain::cmdDefault_Click);
    connect(cmdSet, &QPushButton::clicked, this, &FormMain::cmdSet_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FormMain::cmdCancel_Click);
    for (int n = 1; n <= measure::kCircuitCount; ++n) {
        connect(circuit(n).calibrationItem, &QAction::triggered, this, [this, n] { CalibrationItem_Click(n); });
        connect(circuit(n).productPageItem, &QAction::triggered, this, [this, n] { ProductPageItem_Click(n); });
    }
}

// The window has no close button; a close request from the window manager
// (a key or a menu of its own) ends the program the way the exit button does.
void FormMain::closeEvent(QCloseEvent* event) {
    if (unloading_) {
        event->accept();
        return;
    }
    event->ignore();
    ExitBtn_Click();
}

}  // namespace panel
