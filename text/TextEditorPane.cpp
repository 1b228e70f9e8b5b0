#include "text/TextEditorPane.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/Resource.h"

CTextEditorPane::CTextEditorPane(CTextEditorDlg& texts, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_texts(texts)
{
    setObjectName(QString::number(IDD_TEXT_EDITOR));
    setWindowTitle(QStringLiteral("TextEditor"));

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
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pEdit);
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
