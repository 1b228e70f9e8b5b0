#pragma once
// Message boxes go through one presenter so that tests can capture what the user would see.

#include <functional>
#include <string>
#include <vector>

enum MessageBoxIcon {
    MB_ICON_NONE = 0,
    MB_ICON_INFORMATION = 1,
    MB_ICON_WARNING = 2,
    MB_ICON_STOP = 3,
    MB_ICON_QUESTION = 4
};
enum MessageBoxButtons {
    MB_BUTTONS_OK = 0,
    MB_BUTTONS_OKCANCEL = 1,
    MB_BUTTONS_YESNO = 4,
    MB_BUTTONS_YESNOCANCEL = 3
};
enum MessageBoxResult { ID_OK = 1, ID_CANCEL = 2, ID_YES = 6, ID_NO = 7 };

struct MessageBoxRequest {
    std::string title;
    std::string text;
    MessageBoxIcon icon = MB_ICON_NONE;
    MessageBoxButtons buttons = MB_BUTTONS_OK;
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Shows a message box (texts are UTF-8) and returns the button pressed.
int ShowMessageBox(const std::string& title, const std::string& text, MessageBoxIcon icon = MB_ICON_NONE,
    MessageBoxButtons buttons = MB_BUTTONS_OK);

// Replaces the presenter; returns the previous one. Without a presenter, a Qt message box is
// shown when a GUI application runs, else the text goes to standard error and OK is returned.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Records every message box while alive and answers each with a fixed result.
class MessageBoxCapture {
public:
    explicit MessageBoxCapture(int answer = ID_OK);
    ~MessageBoxCapture();
    MessageBoxCapture(const MessageBoxCapture&) = delete;
    MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;
    const std::vector<MessageBoxRequest>& Shown() const { return m_shown; }

private:
    std::vector<MessageBoxRequest> m_shown;
    MessageBoxPresenter m_previous;
};

// The system's warning sound.
void MessageBeep(unsigned type);
// How many beeps were asked for in this run (tests read it).
int MessageBeepCount();
