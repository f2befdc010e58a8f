// Everything one run of the editor holds, put together in one place.
#pragma once

#include <string>

#include "options/OptionTable.h"
#include "screens/Screens.h"
#include "textui/TextUi.h"

namespace driver {

struct Session {
    options::OptionTable Options;
    textui::TextUi Ui;
    screens::ScreenState Screens;
    std::string StartupFileName;
};

}  // namespace driver
