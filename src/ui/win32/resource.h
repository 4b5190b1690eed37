#pragma once
// Resource ids shared by quenlor.rc and the window code. Plain defines: the resource
// compiler reads this file too. The control ids are written as numbers in the dialog
// template and named in ui/dialog_view.h.
#define IDD_QUENLOR_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_IMPORT_BROWSE 1024  // the "..." button beside 1023, made at run time
