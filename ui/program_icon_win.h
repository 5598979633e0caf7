// The resource number of the program's icon, shared by the resource script
// (app/plimsar.rc) and the window classes. Plain preprocessor text: the
// resource compiler reads it too.
#ifndef PLIMSAR_UI_PROGRAM_ICON_WIN_H_
#define PLIMSAR_UI_PROGRAM_ICON_WIN_H_

// The program's icon in its executable; an executable without it (the tests')
// gets the system's application icon.
#define PLIMSAR_PROGRAM_ICON_ID 1

#endif  // PLIMSAR_UI_PROGRAM_ICON_WIN_H_
