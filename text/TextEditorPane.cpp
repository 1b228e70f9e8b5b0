#include "text/TextEditorPane.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <QWindow>

#include "resources/Resource.h"

namespace {

// The pane draws its own caption: a double click on it collapses the pane, which the window
// manager's title bar would keep for itself; dragging it moves the pane.
class PaneCaption : public QLabel {
public:
    PaneCaption(CTextEditorPane* pane)
        : QLabel(QStringLiteral(" TextEditor"), pane)
        , m_pane(pane)
    {
        setObjectName(QStringLiteral("Caption"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Highlight);
        setForegroundRole(QPalette::HighlightedText);
        setFixedHeight(18);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pane->OnNcLButtonDblClk();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_grab = event->globalPosition().toPoint() - m_pane->frameGeometry().topLeft();
            if (QWindow* window = m_pane->windowHandle(); window && window->startSystemMove())
                m_grab = QPoint(-1, -1);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Where the window system does not move the window, the pane follows the pointer.
        if ((event->buttons() & Qt::LeftButton) && m_grab != QPoint(-1, -1))
            m_pane->move(event->globalPosition().toPoint() - m_grab);
    }

private:
    CTextEditorPane* m_pane;
    QPoint m_grab { -1, -1 };
};

} // namespace

CTextEditorPane::CTextEditorPane(CTextEditorDlg& texts, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_texts(texts)
{
    setObjectName(QString::number(IDD_TEXT_EDITOR));
    setWindowTitle(QStringLiteral("TextEditor"));
    m_pCaption = new PaneCaption(this);

    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setObjectName(QString::number(IDC_TEXT_EDITOR_EDIT));
    m_pEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The window's hidden buttons, kept so the window has the controls it always had.
    for (auto [id, text] : { std::pair { 1, "OK" }, std::pair { 2, "Cancel" } }) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::number(id));
        button->hide();
    }
    // The control fills the client area.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // The pane may shrink to a box smaller than its controls (collapsed).
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_pCaption);
    layout->addWidget(m_pEdit, 1);
    m_pSizeGrip = new QSizeGrip(this);
    layout->addWidget(m_pSizeGrip, 0, Qt::AlignBottom | Qt::AlignRight);
    resize(QSize(370, 100));

    connect(m_pEdit, &QPlainTextEdit::textChanged, this, &CTextEditorPane::OnEditChange);
    m_texts.SetChangeListener([this](CTextEditorDlg::DocumentKey document) {
        if (document == m_shown || m_texts.CurrentDocument() != m_shown)
            Reload();
    });
    m_texts.SetHasWindow(true);
    Reload();
}

CTextEditorPane::~CTextEditorPane()
{
    m_texts.SetChangeListener({});
    m_texts.SetHasWindow(false);
}

void CTextEditorPane::SetCurrentDocument(CTextEditorDlg::DocumentKey document)
{
    m_texts.SetCurrentDocument(document);
    Reload();
}

void CTextEditorPane::SetCodePage(unsigned codePage)
{
    m_codePage = codePage;
    Reload();
}

void CTextEditorPane::Place(const QRect& rect)
{
    setGeometry(rect);
}

QRect CTextEditorPane::DefaultPlace(const QRect& mainClientArea)
{
    QRect rect = mainClientArea;
    rect.setTop(rect.bottom() - DefaultHeight + 1);
    return rect;
}

void CTextEditorPane::ShowPane()
{
    m_texts.PrepareToShow();
    show();
    raise();
}

void CTextEditorPane::HidePane()
{
    hide();
}

bool CTextEditorPane::Toggle()
{
    if (isVisible())
        HidePane();
    else
        ShowPane();
    return isVisible();
}

void CTextEditorPane::OnNcLButtonDblClk()
{
    if (m_bCollapsed) {
        m_bCollapsed = false;
        m_pEdit->show();
        m_pSizeGrip->show();
        setMinimumSize(0, 0);
        setGeometry(m_restoreRect);
        return;
    }
    m_restoreRect = geometry();
    m_bCollapsed = true;
    m_pEdit->hide();
    m_pSizeGrip->hide();
    setMinimumSize(0, 0);
    setGeometry(QRect(m_restoreRect.topLeft(), QSize(45, 25)));
}

void CTextEditorPane::CopySelection()
{
    m_pEdit->copy();
}

QString CTextEditorPane::ToControlText(unsigned codePage, const std::string& text)
{
    // The control breaks lines at line feeds; a CR LF pair, and a carriage return alone (as a
    // document read puts between texts), each make one break.
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += text[i];
        }
    }
    return QString::fromStdString(MultiByteToUtf8(codePage, lines));
}

std::string CTextEditorPane::FromControlText(unsigned codePage, const QString& text)
{
    const std::string bytes = Utf8ToMultiByte(codePage, text.toStdString());
    std::string result;
    result.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

void CTextEditorPane::Reload()
{
    m_shown = m_texts.CurrentDocument();
    const QString text = ToControlText(m_codePage, m_texts.GetText(m_shown));
    if (text == m_pEdit->toPlainText())
        return;
    m_bLoading = true;
    m_pEdit->setPlainText(text);
    m_bLoading = false;
}

void CTextEditorPane::OnEditChange()
{
    if (m_bLoading)
        return;
    // The edit belongs to the document shown, even when the texts' current document moved on
    // without the window being told; then the window catches up.
    m_texts.SetText(m_shown, FromControlText(m_codePage, m_pEdit->toPlainText()));
    if (m_texts.CurrentDocument() != m_shown)
        Reload();
}
