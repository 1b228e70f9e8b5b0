/*
 * Asks the user for one existing file and hands back its path. AskOpenFile goes to the installed
 * asker if there is one; otherwise it runs CImportDlg, which gets its filters from ToQtFilters and
 * calls the request's check and note while the user browses. An empty path means that nothing was
 * chosen.
 */
#include "library/ImportDlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"

namespace {

// SetOpenFileAsker and AskOpenFile share this one object; while it is empty, the dialog runs.
OpenFileAsker& Asker()
{
    static OpenFileAsker asker;
    return asker;
}

// Empty pieces are kept, the one after a closing separator too: "A|*.a|" gives "A", "*.a" and "".
// ToQtFilters counts on this to keep names and patterns paired.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

} // namespace

QStringList ToQtFilters(const std::string& filter)
{
    QStringList filters;
    const std::vector<std::string> parts = Split(filter, '|');
    // Parts are taken in pairs, so the empty piece after the closing '|' has no partner and is
    // left out.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string name = Trimmed(parts[i]);
        if (name.empty())
            continue;
        // The name's own "(...)" would be taken for the patterns: ours replace it.
        if (!name.empty() && name.back() == ')') {
            const size_t open = name.rfind('(');
            if (open != std::string::npos)
                name = Trimmed(name.substr(0, open));
        }
        QStringList patterns;
        for (const std::string& piece : Split(parts[i + 1], ';')) {
            const QString pattern = QString::fromStdString(Trimmed(piece));
            if (pattern.isEmpty())
                continue;
            // "*.Txt" adds "*.TXT" and "*.txt"; "*.*" is the same in both cases and goes in once.
            for (const QString& p : { pattern.toUpper(), pattern.toLower() })
                if (!patterns.contains(p))
                    patterns << p;
        }
        if (!patterns.isEmpty())
            filters << QString::fromStdString(name) + QStringLiteral(" (") + patterns.join(' ')
                    + QStringLiteral(")");
    }
    return filters;
}

CImportDlg::CImportDlg(QWidget* parent, const OpenFileRequest& request)
    : QFileDialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.folder))
    , m_request(request)
{
    // The toolkit's own dialog is a widget with a grid layout, which the note's line needs below;
    // a native one has no place for it.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters(ToQtFilters(request.filter));
    if (!request.defaultSuffix.empty())
        setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (m_request.note) {
        // The line stands under the file list, so the user reads it before choosing.
        m_note = new QLabel(this);
        m_note->setObjectName(QStringLiteral("note"));
        m_note->setWordWrap(true);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_note, grid->rowCount(), 0, 1, grid->columnCount());
        connect(this, &QFileDialog::currentChanged, this, &CImportDlg::ShowNote);
        connect(this, &QFileDialog::directoryEntered, this, &CImportDlg::ShowNote);
        // The signals tell of later changes, so the starting folder's note is set here.
        ShowNote(directory().absolutePath());
    }
}

void CImportDlg::ShowNote(const QString& path)
{
    if (m_note)
        m_note->setText(QString::fromStdString(m_request.note(path.toStdString())));
}

void CImportDlg::accept()
{
    // A folder opens as usual; a file the caller would refuse keeps the dialog open, so the user
    // can choose again at once.
    const QStringList files = selectedFiles();
    // The dialog takes one existing file, so the first entry is the whole choice.
    if (m_request.check && !files.isEmpty() && QFileInfo(files.first()).isFile()) {
        const std::string refusal = m_request.check(files.first().toStdString());
        if (!refusal.empty()) {
            ShowMessageBox(m_request.title, refusal, MB_ICON_STOP);
            return;
        }
    }
    QFileDialog::accept();
}

OpenFileAsker SetOpenFileAsker(OpenFileAsker asker)
{
    OpenFileAsker previous = std::move(Asker());
    // A moved-from std::function holds an unspecified value; this assignment gives it a known one
    // again.
    Asker() = std::move(asker);
    return previous;
}

std::string AskOpenFile(const OpenFileRequest& request)
{
    if (Asker())
        return Asker()(request);
    CImportDlg dialog(QApplication::activeWindow(), request);
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}
