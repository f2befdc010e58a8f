// What one run of the editor keeps from its standing screen to its closing
// lines: the options, the text window model and the screens' own state. The
// terminal, the name edited, the startup file's edit with its lock, and the
// values as read stay in the run's sequence (Driver.cpp).
#pragma once

#include "options/OptionTable.h"
#include "screens/Screens.h"
#include "textui/TextUi.h"

namespace driver {

struct Session {
    options::OptionTable Options;
    textui::TextUi Ui;
    screens::ScreenState Screens;
};

}  // namespace driver
