// Numbers of the dialog templates and their controls, shared by the resource
// script, the code that runs the windows and the tests' window driver.
#pragma once

// The settings dialog.
#define DEPAK_SETTINGS_DIALOG 100
#define DEPAK_SETTINGS_LEVEL 101      // combo box: "format default", then 0 to 9
#define DEPAK_SETTINGS_OVERWRITE 102  // check box

// The progress window; its Cancel button is IDCANCEL.
#define DEPAK_PROGRESS_DIALOG 200
#define DEPAK_PROGRESS_NAME 201    // the entry at work
#define DEPAK_PROGRESS_BAR 202     // 0 to DEPAK_PROGRESS_STEPS
#define DEPAK_PROGRESS_COUNTS 203  // entries and bytes done
#define DEPAK_PROGRESS_STATE 204   // empty, or "stopping..." after Cancel
#define DEPAK_PROGRESS_STEPS 1000

// The password window; OK and Cancel are IDOK and IDCANCEL.
#define DEPAK_PASSWORD_DIALOG 300
#define DEPAK_PASSWORD_TEXT 301         // hidden text
#define DEPAK_PASSWORD_AGAIN 302        // the same again, shown when adding
#define DEPAK_PASSWORD_AGAIN_LABEL 303
