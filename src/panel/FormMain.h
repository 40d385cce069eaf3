#pragma once

// The one window of the program: its controls, the panel state and every
// handler. The handlers are split over the files of this folder by concern.

#include <QMainWindow>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>

#include "acquire/acquisition.h"
#include "core/panel_state.h"
#include "link/controller_link.h"
#include "measure/circuits.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace panel {

class PictureBox;

// The window is a view of the run (acquire::Acquisition): its controls ask
// the Acquisition's requests, and its widgets follow the Acquisition's
// signals, so that a remote client or an alarm changes the window as a click
// would. The run's rules and the panel state record live in the Acquisition.
class FormMain : public QMainWindow {
    Q_OBJECT

public:
    // `acquisition` must outlive the window.
    explicit FormMain(acquire::Acquisition& acquisition, QWidget* parent = nullptr);
    ~FormMain() override;

    acquire::Acquisition& acquisition() { return acquisition_; }
    boardlink::ControllerLink& link() { return acquisition_.link(); }
    // The panel state record, with its historical names, to read.
    const core::PanelState& state() const { return acquisition_.state(); }
    // Why the program closed itself (no board, the board stopped answering);
    // empty when it did not, or the user closed it.
    const std::string& failureReason() const { return failureReason_; }

    // --- start-up and shutdown ------------------------------------------
    void Form_Load();
    void IdentifyBoard();
    void ShowBoardView();
    void ShowJumperView();
    void ShowCalView();
    void ExitBtn_Click();  // the exit action
    void mnuExit_Click();
    void Timer1_Timer();

    // --- acquisition hand-off -------------------------------------------
    // The window's part of a collect step the Acquisition has run: the
    // diagnostics of step 0. The collect itself never waits on a widget.
    void CollectDone_Click(int step);

    // --- readouts -------------------------------------------------------
    void UpdateVOUT(int n);  // circuit n, 1..6

    // --- run control ----------------------------------------------------
    void Command_START_Click();
    void Command_PAUSE_Click();
    void Command_RESET_Click();
    void LockSelection();
    void UnlockSelection();
    void EnableReadouts();
    void FreezeReadouts();

    // --- supervisor tick ------------------------------------------------
    void MAINtimer_Timer();

    // --- gain and jumper guide ------------------------------------------
    void Combo1_Click();
    void ShowGainPrompt();
    void HideGainPrompt();
    void DrawJumperFigure();
    void cmdOK_Click();

    // --- calibration panel ----------------------------------------------
    void mnuCalibrate_Click();
    void CalibrationItem_Click(int n);  // circuit n, 1..6
    void cmdDefault_Click();
    void cmdSet_Click();
    void cmdCancel_Click();

    // --- product pages --------------------------------------------------
    void ProductPageItem_Click(int item);  // item 1..6
    // How an address reaches the user's browser; replaceable so that the
    // addresses can be checked without starting one.
    void setUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

    // A check box counts as ticked when its value is 1.
    bool ticked(int n) const;

    // The boxes ticked (bit n-1: circuit n).
    uint8_t tickedCircuits() const;

    // --- what the program around the window adds to it -------------------
    // Items of the File menu, placed before Exit.
    void insertFileItems(const QList<QAction*>& items);
    void insertFileSeparator();
    // An item at the end of the View menu.
    void addViewItem(QAction* item);
    // The exit button or File, Exit has run: the window is on its way out.
    bool closing() const;

signals:
    // Timer1 has unloaded the window: the program ends.
    void unloaded();
    // The File menu is about to open.
    void fileMenuOpening();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Controls, by the names the handlers use.
    QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLabel *Label_Current1, *Label_Current2, *Label_Current3, *Label_Current4, *Label_Current5, *Label_Current6;
    QLineEdit *Current1, *Current2, *Current3, *Current4, *Current5, *Current6;
    QLabel *Label_Voltage1, *Label_Voltage2, *Label_Voltage3, *Label_Voltage4, *Label_Voltage5, *Label_Voltage6;
    QLineEdit *Voltage1, *Voltage2, *Voltage3, *Voltage4, *Voltage5, *Voltage6;

    QLabel* Label7;
    QPushButton* ExitBtn;
    PictureBox* Picture_EVK21B;
    PictureBox* Picture_CAL_FACTOR;
    PictureBox* Picture_QZB558_JP;
    QComboBox* Combo1;
    QLineEdit *ComboText1, *ComboText2, *ComboText3, *ComboText4, *ComboText5;
    QPushButton *Command_START, *Command_PAUSE, *Command_RESET;
    QLabel* Label8;
    QPushButton* CollectDone;
    QLabel* Label9;
    QLabel* LoggerText;
    QTimer* MAINtimer;
    QTimer* Timer1;

    // Calibration panel.
    QLabel *Label_CAL, *Equation_I, *I_scaling, *I_offset, *Equation_V, *V_scaling, *V_offset;
    QLineEdit *Text1, *Text2, *Text3, *Text4;
    QPushButton *cmdSet, *cmdDefault, *cmdCancel;

    // Jumper panel.
    QLabel *JPLabel1, *JPLabel2;
    QPushButton* cmdOK;

    // Menus.
    QMenu *mnuFile, *mnuView, *mnuViewProductPage, *mnuTools, *mnuCalibrate;
    QAction* mnuExit;
    QAction *mnuQZA4470KVT4_DS, *mnuQZA4480WNP6_DS, *mnuQZB558WNP6_DS, *mnuQZB592XRWNP6_DS, *mnuQZD3320VT4_DS,
        *mnuQZE5590_1KJR_DS;
    QAction *mnuQZA4470KVT4_CAL, *mnuQZA4480WNP6_CAL, *mnuQZB558WNP6_CAL, *mnuQZB592XRWNP6_CAL, *mnuQZD3320VT4_CAL,
        *mnuQZE5590_1KJR_CAL;

    // The controls of one circuit (1..6), for the per-circuit tables.
    struct CircuitControls {
        QCheckBox* check;
        QLabel* description;
        QLabel* currentLabel;
        QLineEdit* current;
        QLabel* voltageLabel;
        QLineEdit* voltage;
        QAction* calibrationItem;
        QAction* productPageItem;
    };
    const CircuitControls& circuit(int n) const { return circuits_[static_cast<std::size_t>(n - 1)]; }

    void buildWindow();
    void nameControls();
    void placeClientArea();
    void buildSelectionAndReadouts(QWidget* client);
    void buildOtherControls(QWidget* client);
    void buildCalibrationPanel();
    void buildJumperPanel();
    void buildMenus();
    void setFocusOrder();
    void connectHandlers();
    void showAcquisition();
    void toReadoutMode(int n);
    void toSelectionMode(int n);
    void restoreStatusLine();
    // What the window shows of the run, from the Acquisition's signals.
    void showRunControl(acquire::RunControl control);
    void showRunStarted();
    void showRunPaused();
    void showRunReset();
    void showSelection(uint8_t circuits);
    void askForCircuits();
    bool chosen(int n) const;
    // Closes the program through the exit action, remembering why.
    void closeForFailure(const std::string& reason);
    void showGainInList();

    acquire::Acquisition& acquisition_;
    std::array<CircuitControls, measure::kCircuitCount> circuits_{};
    std::function<void(const QUrl&)> urlOpener_;
    std::string failureReason_;
    bool unloading_ = false;
    // The boxes are being set from the Acquisition's choice: no request back.
    bool showingSelection_ = false;
};

}  // namespace panel
