/*
 * Builds the fixed menu as plain data, leaving its installation and its actions to a host; About
 * alone among the titled items has no key equivalent.
 */
#include "CorvaneCore/shell/MainMenu.hpp"

namespace corvane {

MainMenu MainMenu::corvane() {
    using enum MainMenuAction;
    return MainMenu{{
        {"Corvane",
         {
             {"About Corvane", orderFrontStandardAboutPanel, ""},
             MainMenuItem::separator(),
             {"Quit Corvane", terminate, "q"},
         }},
        {"Edit",
         {
             {"Cut", cut, "x"},
             {"Copy", copy, "c"},
             {"Paste", paste, "v"},
             MainMenuItem::separator(),
             {"Select All", selectAll, "a"},
         }},
    }};
}

}  // namespace corvane
