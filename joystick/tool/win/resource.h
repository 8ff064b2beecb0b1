/* The identifiers of the tool's dialog, its controls and its menu, shared by the
   resource script and the dialog's code. */
#pragma once

#define IDD_JOYSTICK 100
#define IDR_OPTIONS 101

#define IDC_LISTNAME 1000
#define IDC_LSTBUTTONS 1001
#define IDC_CMDCLEAR 1002
#define IDC_CMDDEFAULT 1003
#define IDC_CMDTEST 1004
#define IDC_CMDSAVE 1005
/* Exit is the dialog's cancel button: Escape and the close box press it (IDCANCEL). */
#define IDC_CMDEXIT 2

#define IDM_REMAP 2001
#define IDM_SCROLL 2002
