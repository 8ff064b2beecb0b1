/* The captions of the tool's window, its buttons and its menu, the same in the window
   of every system. The Windows resource compiler reads this file too, so it holds
   nothing but #defines. An & marks the letter that Alt presses with. */
#pragma once

#define TOOL_WINDOW_TITLE "Clatterbox Joystick Settings"
#define TOOL_LIST_NAME "Joystick functions"

#define TOOL_CAPTION_CLEAR "&Clear"
#define TOOL_CAPTION_DEFAULT "&Defaults"
#define TOOL_CAPTION_TEST "&Test"
#define TOOL_CAPTION_SAVE "&Save"
#define TOOL_CAPTION_EXIT "E&xit"

#define TOOL_MENU_OPTIONS "&Options"
#define TOOL_MENU_REMAP_YES "&Display Mapping Conflicts? Yes"
#define TOOL_MENU_REMAP_NO "&Display Mapping Conflicts? No"
/* The item starts with a capital S; once switched it reads with a small one. */
#define TOOL_MENU_SCROLL_START "&Automatically Scroll? no"
#define TOOL_MENU_SCROLL_YES "&Automatically scroll? yes"
#define TOOL_MENU_SCROLL_NO "&Automatically scroll? no"
