/*
 * FormView looks up every named control of a window once, in its constructor, with findChild, and
 * keeps plain non-owning pointers to them. The first name it cannot find throws std::logic_error,
 * so a renamed or missing control fails a test at once instead of handing back a null pointer.
 * After the lookups, the constructor groups each circuit's eight controls into one Circuit row,
 * which circuit(n) returns for n from 1 to 6. ui() builds a new view on every call, so the
 * pointers stay valid only as long as the window that owns the controls.
 */
#pragma once

// The window's controls, found by their object names as any tool outside the
// window finds them: the window keeps its members to itself.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <stdexcept>
#include <string>

#include "panel/FormMain.h"
#include "panel/picture_box.h"

namespace panel {

// Copying a view copies only pointers, so copies share the window's controls and none of them owns
// or deletes anything.
struct FormView {
    // Every member is assigned here before circuits_ is filled from those members, so the table at
    // the end must stay below all the lookups. If a lookup throws, construction stops and no
    // half-filled view reaches the caller.
    explicit FormView(const QWidget& form) {
        Check1 = find<QCheckBox>(form, "Check1");
        Check2 = find<QCheckBox>(form, "Check2");
        Check3 = find<QCheckBox>(form, "Check3");
        Check4 = find<QCheckBox>(form, "Check4");
        Check5 = find<QCheckBox>(form, "Check5");
        Check6 = find<QCheckBox>(form, "Check6");
        Label1 = find<QLabel>(form, "Label1");
        Label2 = find<QLabel>(form, "Label2");
        Label3 = find<QLabel>(form, "Label3");
        Label4 = find<QLabel>(form, "Label4");
        Label5 = find<QLabel>(form, "Label5");
        Label6 = find<QLabel>(form, "Label6");
        Label_Current1 = find<QLabel>(form, "Label_Current1");
        Label_Current2 = find<QLabel>(form, "Label_Current2");
        Label_Current3 = find<QLabel>(form, "Label_Current3");
        Label_Current4 = find<QLabel>(form, "Label_Current4");
        Label_Current5 = find<QLabel>(form, "Label_Current5");
        Label_Current6 = find<QLabel>(form, "Label_Current6");
        Current1 = find<QLineEdit>(form, "Current1");
        Current2 = find<QLineEdit>(form, "Current2");
        Current3 = find<QLineEdit>(form, "Current3");
        Current4 = find<QLineEdit>(form, "Current4");
        Current5 = find<QLineEdit>(form, "Current5");
        Current6 = find<QLineEdit>(form, "Current6");
        Label_Voltage1 = find<QLabel>(form, "Label_Voltage1");
        Label_Voltage2 = find<QLabel>(form, "Label_Voltage2");
        Label_Voltage3 = find<QLabel>(form, "Label_Voltage3");
        Label_Voltage4 = find<QLabel>(form, "Label_Voltage4");
        Label_Voltage5 = find<QLabel>(form, "Label_Voltage5");
        Label_Voltage6 = find<QLabel>(form, "Label_Voltage6");
        Voltage1 = find<QLineEdit>(form, "Voltage1");
        Voltage2 = find<QLineEdit>(form, "Voltage2");
        Voltage3 = find<QLineEdit>(form, "Voltage3");
        Voltage4 = find<QLineEdit>(form, "Voltage4");
        Voltage5 = find<QLineEdit>(form, "Voltage5");
        Voltage6 = find<QLineEdit>(form, "Voltage6");
        Label7 = find<QLabel>(form, "Label7");
        ExitBtn = find<QPushButton>(form, "ExitBtn");
        // findChild casts with qobject_cast, so this lookup works only if PictureBox is a QObject
        // subclass that declares Q_OBJECT and the picture boxes carry these object names.
        Picture_EVK21B = find<PictureBox>(form, "Picture_EVK21B");
        Picture_CAL_FACTOR = find<PictureBox>(form, "Picture_CAL_FACTOR");
        Picture_QZB558_JP = find<PictureBox>(form, "Picture_QZB558_JP");
        Combo1 = find<QComboBox>(form, "Combo1");
        ComboText1 = find<QLineEdit>(form, "ComboText1");
        ComboText2 = find<QLineEdit>(form, "ComboText2");
        ComboText3 = find<QLineEdit>(form, "ComboText3");
        ComboText4 = find<QLineEdit>(form, "ComboText4");
        ComboText5 = find<QLineEdit>(form, "ComboText5");
        Command_START = find<QPushButton>(form, "Command_START");
        Command_PAUSE = find<QPushButton>(form, "Command_PAUSE");
        Command_RESET = find<QPushButton>(form, "Command_RESET");
        Label8 = find<QLabel>(form, "Label8");
        CollectDone = find<QPushButton>(form, "CollectDone");
        Label9 = find<QLabel>(form, "Label9");
        LoggerText = find<QLabel>(form, "LoggerText");
        // Timers are not widgets, but findChild searches every QObject child, so both timers are
        // found as long as the window or one of its children is their parent.
        MAINtimer = find<QTimer>(form, "MAINtimer");
        Timer1 = find<QTimer>(form, "Timer1");
        Label_CAL = find<QLabel>(form, "Label_CAL");
        Equation_I = find<QLabel>(form, "Equation_I");
        I_scaling = find<QLabel>(form, "I_scaling");
        I_offset = find<QLabel>(form, "I_offset");
        Equation_V = find<QLabel>(form, "Equation_V");
        V_scaling = find<QLabel>(form, "V_scaling");
        V_offset = find<QLabel>(form, "V_offset");
        Text1 = find<QLineEdit>(form, "Text1");
        Text2 = find<QLineEdit>(form, "Text2");
        Text3 = find<QLineEdit>(form, "Text3");
        Text4 = find<QLineEdit>(form, "Text4");
        cmdSet = find<QPushButton>(form, "cmdSet");
        cmdDefault = find<QPushButton>(form, "cmdDefault");
        cmdCancel = find<QPushButton>(form, "cmdCancel");
        JPLabel1 = find<QLabel>(form, "JPLabel1");
        JPLabel2 = find<QLabel>(form, "JPLabel2");
        cmdOK = find<QPushButton>(form, "cmdOK");
        // The default findChild search is recursive, so menus and actions nested under the menu
        // bar or other containers are found by name as well.
        mnuFile = find<QMenu>(form, "mnuFile");
        mnuView = find<QMenu>(form, "mnuView");
        mnuViewProductPage = find<QMenu>(form, "mnuViewProductPage");
        mnuTools = find<QMenu>(form, "mnuTools");
        mnuCalibrate = find<QMenu>(form, "mnuCalibrate");
        mnuExit = find<QAction>(form, "mnuExit");
        mnuQZA4470KVT4_DS = find<QAction>(form, "mnuQZA4470KVT4_DS");
        mnuQZA4480WNP6_DS = find<QAction>(form, "mnuQZA4480WNP6_DS");
        mnuQZB558WNP6_DS = find<QAction>(form, "mnuQZB558WNP6_DS");
        mnuQZB592XRWNP6_DS = find<QAction>(form, "mnuQZB592XRWNP6_DS");
        mnuQZD3320VT4_DS = find<QAction>(form, "mnuQZD3320VT4_DS");
        mnuQZE5590_1KJR_DS = find<QAction>(form, "mnuQZE5590_1KJR_DS");
        mnuQZA4470KVT4_CAL = find<QAction>(form, "mnuQZA4470KVT4_CAL");
        mnuQZA4480WNP6_CAL = find<QAction>(form, "mnuQZA4480WNP6_CAL");
        mnuQZB558WNP6_CAL = find<QAction>(form, "mnuQZB558WNP6_CAL");
        mnuQZB592XRWNP6_CAL = find<QAction>(form, "mnuQZB592XRWNP6_CAL");
        mnuQZD3320VT4_CAL = find<QAction>(form, "mnuQZD3320VT4_CAL");
        mnuQZE5590_1KJR_CAL = find<QAction>(form, "mnuQZE5590_1KJR_CAL");
        // clang-format off
        circuits_ = {{{Check1, Label1, Label_Current1, Current1, Label_Voltage1, Voltage1, mnuQZA4470KVT4_CAL, mnuQZA4470KVT4_DS},
                      {Check2, Label2, Label_Current2, Current2, Label_Voltage2, Voltage2, mnuQZA4480WNP6_CAL, mnuQZA4480WNP6_DS},
                      {Check3, Label3, Label_Current3, Current3, Label_Voltage3, Voltage3, mnuQZB558WNP6_CAL, mnuQZB558WNP6_DS},
                      {Check4, Label4, Label_Current4, Current4, Label_Voltage4, Voltage4, mnuQZB592XRWNP6_CAL, mnuQZB592XRWNP6_DS},
                      {Check5, Label5, Label_Current5, Current5, Label_Voltage5, Voltage5, mnuQZD3320VT4_CAL, mnuQZD3320VT4_DS},
                      {Check6, Label6, Label_Current6, Current6, Label_Voltage6, Voltage6, mnuQZE5590_1KJR_CAL, mnuQZE5590_1KJR_DS}}};
        // clang-format on
    }

    // The controls of one circuit (1..6).
    struct Circuit {
        // The table in the constructor fills these fields by position. Three of them are QLabel*,
        // two are QLineEdit* and two are QAction*, so reordering fields of the same type would
        // pair the wrong controls without any compile error.
        QCheckBox* check;
        QLabel* description;
        QLabel* currentLabel;
        QLineEdit* current;
        QLabel* voltageLabel;
        QLineEdit* voltage;
        QAction* calibrationItem;
        QAction* productPageItem;
    };
    // A copy: views are made afresh for each use, and the controls outlive them.
    Circuit circuit(int n) const { return circuits_[static_cast<std::size_t>(n - 1)]; }

    // These are uninitialised until the constructor body assigns them, and every one is assigned
    // there before the constructor returns.
    QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label_Current1, *Label_Current2, *Label_Current3,
        *Label_Current4, *Label_Current5, *Label_Current6, *Label_Voltage1, *Label_Voltage2, *Label_Voltage3,
        *Label_Voltage4, *Label_Voltage5, *Label_Voltage6, *Label7, *Label8, *Label9, *LoggerText, *Label_CAL,
        *Equation_I, *I_scaling, *I_offset, *Equation_V, *V_scaling, *V_offset, *JPLabel1, *JPLabel2;
    QLineEdit *Current1, *Current2, *Current3, *Current4, *Current5, *Current6, *Voltage1, *Voltage2, *Voltage3,
        *Voltage4, *Voltage5, *Voltage6, *ComboText1, *ComboText2, *ComboText3, *ComboText4, *ComboText5, *Text1,
        *Text2, *Text3, *Text4;
    QPushButton *ExitBtn, *Command_START, *Command_PAUSE, *Command_RESET, *CollectDone, *cmdSet, *cmdDefault,
        *cmdCancel, *cmdOK;
    PictureBox *Picture_EVK21B, *Picture_CAL_FACTOR, *Picture_QZB558_JP;
    QComboBox* Combo1;
    QTimer *MAINtimer, *Timer1;
    QMenu *mnuFile, *mnuView, *mnuViewProductPage, *mnuTools, *mnuCalibrate;
    QAction *mnuExit, *mnuQZA4470KVT4_DS, *mnuQZA4480WNP6_DS, *mnuQZB558WNP6_DS, *mnuQZB592XRWNP6_DS, *mnuQZD3320VT4_DS,
        *mnuQZE5590_1KJR_DS, *mnuQZA4470KVT4_CAL, *mnuQZA4480WNP6_CAL, *mnuQZB558WNP6_CAL, *mnuQZB592XRWNP6_CAL,
        *mnuQZD3320VT4_CAL, *mnuQZE5590_1KJR_CAL;

private:
    template <class T>
    static T* find(const QWidget& form, const char* name) {
        // A null result covers both a missing name and a child with that name but of a different
        // type, because the type filter is applied during the search.
        T* control = form.findChild<T*>(QString::fromLatin1(name));
        // The message names the control, so a failing test points straight at the object name that
        // the window no longer has.
        if (!control) throw std::logic_error(std::string("the window has no control named ") + name);
        return control;
    }
    // Value-initialised to null pointers, then overwritten with the real rows at the end of the
    // constructor.
    std::array<Circuit, 6> circuits_{};
};

// Each call repeats every lookup. Tests call it afresh for each access instead of keeping a view,
// so a view never outlives the window it was built from.
inline FormView ui(const QWidget& form) { return FormView(form); }

}  // namespace panel
