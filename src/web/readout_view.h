#pragma once

#include <cstdint>
#include <string>

#include "record/cycle.h"

namespace web {

// A readout as the window shows it: its text (" 1.500  A", " OVER  A") and
// its text colour as CSS ("#00ff00"), with the band's name.
struct ReadoutView {
    std::string text;
    std::string colour;
    const char* band;
};

ReadoutView currentView(int circuit, const record::Load& load);
ReadoutView voltageView(int circuit, const record::Load& load);

// "green", "yellow" or "red" (a colour no limit gives counts as red).
const char* bandName(uint32_t colour);

}  // namespace web
