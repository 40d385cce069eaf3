// Every control carries its name, so that tools (and tests) outside the
// window find it the way a user's accessibility tools do, without the window
// handing out its members.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <initializer_list>
#include <utility>

#include "panel/FormMain.h"
#include "panel/picture_box.h"

namespace panel {

// Gives every listed control and menu object the object name that equals its member name, so a
// lookup by name such as findChild finds it from outside the window. Each pointer is read when the
// list is built, so this must run after every member below has been assigned. buildWindow calls it
// last, after the menus and the Tab order exist.
void FormMain::nameControls() {
    // Each pair holds the object and its name as a Latin-1 literal. The list spans check boxes,
    // labels, line edits, buttons, picture boxes, the combo box, both timers, the menus and the
    // menu actions, since all of them are QObjects. A control added to the window stays unnamed
    // until a pair for it is added here.
    const std::initializer_list<std::pair<QObject*, const char*>> controls = {
        {Check1, "Check1"},
        {Check2, "Check2"},
        {Check3, "Check3"},
        {Check4, "Check4"},
        {Check5, "Check5"},
        {Check6, "Check6"},
        {Label1, "Label1"},
        {Label2, "Label2"},
        {Label3, "Label3"},
        {Label4, "Label4"},
        {Label5, "Label5"},
        {Label6, "Label6"},
        {Label_Current1, "Label_Current1"},
        {Label_Current2, "Label_Current2"},
        {Label_Current3, "Label_Current3"},
        {Label_Current4, "Label_Current4"},
        {Label_Current5, "Label_Current5"},
        {Label_Current6, "Label_Current6"},
        {Current1, "Current1"},
        {Current2, "Current2"},
        {Current3, "Current3"},
        {Current4, "Current4"},
        {Current5, "Current5"},
        {Current6, "Current6"},
        {Label_Voltage1, "Label_Voltage1"},
        {Label_Voltage2, "Label_Voltage2"},
        {Label_Voltage3, "Label_Voltage3"},
        {Label_Voltage4, "Label_Voltage4"},
        {Label_Voltage5, "Label_Voltage5"},
        {Label_Voltage6, "Label_Voltage6"},
        {Voltage1, "Voltage1"},
        {Voltage2, "Voltage2"},
        {Voltage3, "Voltage3"},
        {Voltage4, "Voltage4"},
        {Voltage5, "Voltage5"},
        {Voltage6, "Voltage6"},
        {Label7, "Label7"},
        {ExitBtn, "ExitBtn"},
        {Picture_EVK21B, "Picture_EVK21B"},
        {Picture_CAL_FACTOR, "Picture_CAL_FACTOR"},
        {Picture_QZB558_JP, "Picture_QZB558_JP"},
        {Combo1, "Combo1"},
        {ComboText1, "ComboText1"},
        {ComboText2, "ComboText2"},
        {ComboText3, "ComboText3"},
        {ComboText4, "ComboText4"},
        {ComboText5, "ComboText5"},
        {Command_START, "Command_START"},
        {Command_PAUSE, "Command_PAUSE"},
        {Command_RESET, "Command_RESET"},
        {Label8, "Label8"},
        {CollectDone, "CollectDone"},
        {Label9, "Label9"},
        {LoggerText, "LoggerText"},
        {MAINtimer, "MAINtimer"},
        {Timer1, "Timer1"},
        {Label_CAL, "Label_CAL"},
        {Equation_I, "Equation_I"},
        {I_scaling, "I_scaling"},
        {I_offset, "I_offset"},
        {Equation_V, "Equation_V"},
        {V_scaling, "V_scaling"},
        {V_offset, "V_offset"},
        {Text1, "Text1"},
        {Text2, "Text2"},
        {Text3, "Text3"},
        {Text4, "Text4"},
        {cmdSet, "cmdSet"},
        {cmdDefault, "cmdDefault"},
        {cmdCancel, "cmdCancel"},
        {JPLabel1, "JPLabel1"},
        {JPLabel2, "JPLabel2"},
        {cmdOK, "cmdOK"},
        {mnuFile, "mnuFile"},
        {mnuView, "mnuView"},
        {mnuViewProductPage, "mnuViewProductPage"},
        {mnuTools, "mnuTools"},
        {mnuCalibrate, "mnuCalibrate"},
        {mnuExit, "mnuExit"},
        {mnuQZA4470KVT4_DS, "mnuQZA4470KVT4_DS"},
        {mnuQZA4480WNP6_DS, "mnuQZA4480WNP6_DS"},
        {mnuQZB558WNP6_DS, "mnuQZB558WNP6_DS"},
        {mnuQZB592XRWNP6_DS, "mnuQZB592XRWNP6_DS"},
        {mnuQZD3320VT4_DS, "mnuQZD3320VT4_DS"},
        {mnuQZE5590_1KJR_DS, "mnuQZE5590_1KJR_DS"},
        {mnuQZA4470KVT4_CAL, "mnuQZA4470KVT4_CAL"},
        {mnuQZA4480WNP6_CAL, "mnuQZA4480WNP6_CAL"},
        {mnuQZB558WNP6_CAL, "mnuQZB558WNP6_CAL"},
        {mnuQZB592XRWNP6_CAL, "mnuQZB592XRWNP6_CAL"},
        {mnuQZD3320VT4_CAL, "mnuQZD3320VT4_CAL"},
        {mnuQZE5590_1KJR_CAL, "mnuQZE5590_1KJR_CAL"},
    };
    // The names are plain ASCII literals, so fromLatin1 turns them into QStrings unchanged;
    // setObjectName replaces any name the object had before.
    for (const auto& [control, name] : controls) control->setObjectName(QString::fromLatin1(name));
}

}  // namespace panel
