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
    // Tells why a chosen file would be refused (empty: it is taken). The dialog asks it when the
    // user chooses, says the reason and stays open for another choice.
    std::function<std::string(const std::string& path)> check;
    // A line shown under the file list for the file or folder at hand (none: no line).
    std::function<std::string(const std::string& path)> note;
};

// The toolkit's filter list for the program's filter text: each name with its patterns in
// both cases ("Text (*.TXT)|*.Txt|" becomes "Text (*.TXT *.txt)").
QStringList ToQtFilters(const std::string& filter);

class QLabel;

class CImportDlg : public QFileDialog {
    Q_OBJECT
public:
    CImportDlg(QWidget* parent, const OpenFileRequest& request);

    // The note's line; null without a note.
    QLabel* Note() const { return m_note; }
    void accept() override;

private:
    void ShowNote(const QString& path);

    OpenFileRequest m_request;
    QLabel* m_note = nullptr;
};

// Asks for the file to open; empty when cancelled. Tests put their own asker in place of the
// dialog; it returns the previous one. Without one the dialog runs (RunModalDialog).
using OpenFileAsker = std::function<std::string(const OpenFileRequest&)>;
OpenFileAsker SetOpenFileAsker(OpenFileAsker asker);
std::string AskOpenFile(const OpenFileRequest& request);
