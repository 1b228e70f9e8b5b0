#pragma once
// The Qt side of the command table: menus, toolbars and accelerators built from the data in
// resources/, each item carrying its command identifier and running it through the command
// route; item states from the route's update handlers; status prompts, the string table, the
// program's cursors and icons by resource id.
//
// Every QAction made here holds its command identifier in QAction::data(); triggering it runs
// CommandRouter::Execute with that identifier. Menus refresh their items from CommandRouter::
// Update before they open; UpdateCommandUi refreshes every action under a widget (the main
// window calls it when idle). A popup that code looks for carries the object name given in
// resources/Menus.h (for example the "Reserve" popup).

#include <QCursor>
#include <QIcon>
#include <QString>

class QAction;
class QMenuBar;
class QObject;
class QToolBar;
class QWidget;

// Replaces the bar's menus with menu 128 or 189.
void BuildMenuBar(QMenuBar* bar, int menuId);
// An item that runs the command through the route, for items made while the program runs
// (the Window menu's list of document windows).
QAction* CreateCommandAction(int id, const QString& text, QObject* parent);
// A toolbar with the buttons of the toolbar resource; its object name is "ToolBar<id>".
QToolBar* CreateToolBar(int toolbarId, QWidget* parent);
// Replaces the bar's buttons with those of the toolbar resource. A separator entry becomes a
// separator action whose data is ID_SEPARATOR. The command actions it made before are deleted
// (later, so a button may load a new set from its own command); other actions, such as a
// panel's widget action, are only taken off the bar and can be put back.
void LoadToolBar(QToolBar* bar, int toolbarId);
// The document window's accelerator table as shortcuts of the window (active while the window
// is); each runs its command. Installing again replaces the earlier set.
void InstallAccelerators(QWidget* window);
// Refreshes enabled, checked and radio state (and a text an update handler sets) of every
// command action under root.
void UpdateCommandUi(QWidget* root);
// Refreshes the actions under root each time the event loop has handled something and is about
// to wait, as the original framework's idle processing did: toolbar buttons show the current
// tool and grey what cannot run. Ends with root.
void InstallIdleUpdate(QWidget* root);
// The first action under root that carries the command, or null.
QAction* FindCommandAction(QWidget* root, int id);
// A string of the string table or a command's whole prompt; empty when there is none.
QString LoadString(int id);
// The status-bar part of a command's prompt (before "\n").
QString CommandPrompt(int id);
// A program cursor by resource id (with its hot spot) or a system cursor by its standard id;
// the arrow for an unknown id.
QCursor LoadProgramCursor(int id);
// The icon of a toolbar command (the desktop theme's where a standard one fits), the
// application icon for IDR_MAINFRAME; a null icon when there is none.
QIcon LoadCommandIcon(int id);
