#include "platform/DialogRunner.h"

#include <QDialog>

namespace {

DialogScript& Script()
{
    static DialogScript script;
    return script;
}

} // namespace

int RunModalDialog(QDialog& dialog)
{
    if (!Script())
        return dialog.exec();
    // Scripts see the dialog as the user would: set up and shown, its result not yet taken.
    dialog.setModal(true);
    dialog.show();
    const int result = Script()(dialog);
    dialog.hide();
    dialog.setResult(result);
    return result;
}

DialogScriptScope::DialogScriptScope(DialogScript script)
    : m_previous(std::move(Script()))
{
    Script() = [this, script = std::move(script)](QDialog& dialog) {
        ++m_runs;
        return script(dialog);
    };
}

DialogScriptScope::~DialogScriptScope()
{
    Script() = std::move(m_previous);
}
