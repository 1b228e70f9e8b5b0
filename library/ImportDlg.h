#pragma once
// The open-file dialogs of import and Get Image: the program's '|'-separated filter text shown
// as the toolkit's filters (both letter cases match on this system), the file must exist.

#include <QFileDialog>

#include <functional>
#include <string>

struct OpenFileRequest {
    std::string title;
    std::string filter; // "name|pattern;pattern|name|pattern|"
    std::string folder;
    std::string defaultSuffix; // empty for none
};

// The toolkit's filter list for the program's filter text: each name with its patterns in
// both cases ("Text (*.TXT)|*.Txt|" becomes "Text (*.TXT *.txt)").
QStringList ToQtFilters(const std::string& filter);

class CImportDlg : public QFileDialog {
    Q_OBJECT
public:
    CImportDlg(QWidget* parent, const OpenFileRequest& request);
};

// Asks for the file to open; empty when cancelled. Tests put their own asker in place of the
// dialog; it returns the previous one. Without one the dialog runs (RunModalDialog).
using OpenFileAsker = std::function<std::string(const OpenFileRequest&)>;
OpenFileAsker SetOpenFileAsker(OpenFileAsker asker);
std::string AskOpenFile(const OpenFileRequest& request);
