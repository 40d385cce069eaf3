#pragma once

#include <QPushButton>

namespace panel {

// A command button that Enter and Return click while it has the keyboard
// focus, as Space does. It is never a default button: Enter pressed while
// another control has the focus does not reach it.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace panel
