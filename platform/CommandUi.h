#pragma once
// The Qt side of the command table: menus, toolbars and accelerators built from the table's
// data, each action carrying its command identifier and running it through CommandRouter.

#include <QCursor>
#include <QIcon>
#include <QString>

class QAction;
class QMenuBar;
class QToolBar;
class QWidget;

void BuildMenuBar(QMenuBar* bar, int menuId);
QToolBar* CreateToolBar(int toolbarId, QWidget* parent);
void LoadToolBar(QToolBar* bar, int toolbarId);
void InstallAccelerators(QWidget* window);
void UpdateCommandUi(QWidget* root);
QAction* FindCommandAction(QWidget* root, int id);
QString LoadString(int id);
QString CommandPrompt(int id);
QCursor LoadProgramCursor(int id);
QIcon LoadCommandIcon(int id);
