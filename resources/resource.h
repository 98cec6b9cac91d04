/* Identifiers shared by the resource script and the program. */
#ifndef TESSIVANE_RESOURCE_H
#define TESSIVANE_RESOURCE_H

/* Controls of the settings dialog "About". */
#define IDC_CLEARCHECK 102   /* check box: clear the screen at intervals */
#define IDC_CLEARTIME 103    /* edit: seconds between clears */
#define IDC_SPHERESIZE 104   /* trackbar: sphere size */
#define IDC_CLEARSPIN 105    /* up-down control buddied to the edit */
#define IDC_STATIC_ITEM -1

/* Strings, in both languages. String 1 is the name the system's list of
   screen savers shows for the file. */
#define IDS_DESCRIPTION 1
#define IDS_SAVE_FAILED 2    /* a message box after a failed save of the settings */

#ifndef RC_INVOKED
/* Resources are looked up by name. */
#define RESOURCE_SETTINGS_DIALOG "About"
#define RESOURCE_PASSWORD_DIALOG "PasDialog"
#define RESOURCE_WINDOW_ICON "WindowIcon"
#endif

#endif
