#pragma once
// The workbench's command set as data: every action with its captions,
// short-cut, category and hint, and the menu bar built from it. The menus,
// tool bars and the enabling rule are all derived from these tables.
#include <string_view>
#include <vector>

namespace sx {

struct ActionDef {
    std::string_view name;     // e.g. "FileNew1"; the handler is name + "Execute"
    std::string_view caption;  // action caption (with '&' accelerator)
    std::string_view shortcut; // Qt key sequence text, or empty
    std::string_view category; // menu category, or empty for button-only actions
    std::string_view hint;     // status-bar hint, or empty
};

const std::vector<ActionDef>& ActionTable();
const ActionDef* FindAction(std::string_view name);

// One entry of a menu: an action (caption empty: the action's own caption,
// else the menu item's own caption), a separator ("-"), or a submenu whose
// items follow until the matching end marker.
struct MenuItemDef {
    enum Kind { Action, Separator, SubmenuBegin, SubmenuEnd } kind;
    std::string_view name;    // action name, or the submenu's caption
    std::string_view caption; // menu item caption when it differs from the action's
};

struct MenuDef {
    std::string_view title;
    std::vector<MenuItemDef> items;
};

// The menu bar: "&File", "&Edit", "&Image", "&Colors", "&Noise", "&Tools",
// "&Window", "Te&sts", "&Help".
const std::vector<MenuDef>& MenuBarTable();

// Actions that the enabling rule leaves alone (they work without an image
// window, or have their own rule like Undo and Redo).
bool ActionWorksWithoutImage(std::string_view name);

} // namespace sx
