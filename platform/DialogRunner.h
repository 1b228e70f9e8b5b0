#pragma once
// Modal dialogs run through one runner so that tests can script them: a script set for the
// duration of a test sees the dialog after its setup (controls filled) and decides the result
// (set values, press buttons, accept or reject) instead of a user.

#include <functional>

class QDialog;

// The script gets the shown dialog and returns its result (QDialog::Accepted or Rejected).
using DialogScript = std::function<int(QDialog& dialog)>;

// Runs the dialog modally (exec), or through the script when one is set; returns the result.
int RunModalDialog(QDialog& dialog);

// Sets the script while alive; the previous one comes back at the end. Records how many
// dialogs ran.
class DialogScriptScope {
public:
    explicit DialogScriptScope(DialogScript script);
    ~DialogScriptScope();
    DialogScriptScope(const DialogScriptScope&) = delete;
    DialogScriptScope& operator=(const DialogScriptScope&) = delete;
    int Runs() const { return m_runs; }

private:
    DialogScript m_previous;
    int m_runs = 0;
};
