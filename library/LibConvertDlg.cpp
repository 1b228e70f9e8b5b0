/*
 * Lets the user pick a mounted library, edit the header fields of its successor and write that
 * successor to another folder. Picking a library opens it in m_library just to fill the three name
 * fields; Convert opens the source again for itself, checks the typed values, writes a header,
 * loads the new file back and appends kinds and symbols to it. The header values come from the
 * edit fields, not from the source's header. The settings pass through g_ProgramIni, read in the
 * constructor and written in reject.
 */
#include "library/LibConvertDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "library/GraphLibCatalog.h"
#include "model/OutlinePath.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "text/Language.h"

namespace {

constexpr const char* kSection = "LibConvert";
constexpr const char* kTitle = "Graph Library Convert";

// These numbers double as object names: Edit finds a field by the number turned into text, so they
// must stay unique within the dialog.
enum : int {
    IDC_LIBRARY = 1249,
    IDC_OUT_PATH = 1254,
    IDC_MARK = 1255,
    IDC_VERSION = 1256,
    IDC_RATIO = 1143,
    IDC_INC_X = 1215,
    IDC_INC_Y = 1217,
    IDC_SPIN_X = 1257,
    IDC_SPIN_Y = 1259,
    IDC_CNAME = 1210,
    IDC_ENAME = 1211,
    IDC_ONAME = 1212,
};

// Copies at most limit bytes and leaves the rest of the field zero. With a limit below N a NUL
// always remains at the end; the header's Magic is copied with its full size and may have none.
template <size_t N> void CopyText(std::array<char, N>& field, const std::string& text, size_t limit)
{
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min({ text.size(), limit, N }));
}

// A field filled to its last byte has no NUL; the search then ends at the field's end and takes
// all N characters.
template <size_t N> QString TextOf(const std::array<char, N>& field)
{
    const size_t length = static_cast<size_t>(std::find(field.begin(), field.end(), '\0') - field.begin());
    return QString::fromStdString(std::string(field.data(), length));
}

// Reads the number at the start of the text and ignores what follows: "6.0b" gives 6, and a text
// without a number gives 0.
double NumberOf(const QLineEdit* edit)
{
    const QByteArray text = edit->text().toLatin1();
    return std::strtod(text.constData(), nullptr);
}

} // namespace

CLibConvertDlg::CLibConvertDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("282"));
    setWindowTitle(QStringLiteral("Graph Library Convert 5.x->6.x"));
    auto* outer = new QGridLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Lib Infomation"), this);
    outer->addWidget(group, 0, 0, 1, 2);
    auto* grid = new QGridLayout(group);
    m_libraries = new QComboBox(group);
    m_libraries->setObjectName(QString::number(IDC_LIBRARY));
    grid->addWidget(m_libraries, 0, 0, 1, 4);
    int row = 1;
    // Puts a labelled field on the current row and moves row on, so code that adds to the same
    // line afterwards must use row - 1.
    auto addEdit = [&](const char* label, int id, int maxLength) {
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::number(id));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        grid->addWidget(new QLabel(QString::fromLatin1(label), group), row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        ++row;
        return edit;
    };
    // The output folder takes a path of any length.
    addEdit("Output\n Path:", IDC_OUT_PATH, 0);
    addEdit("ID:", IDC_MARK, 4);
    addEdit("Ver:", IDC_VERSION, 0);
    addEdit("Ratio:", IDC_RATIO, 0);
    // The steps are shown for the user's information only; the conversion keeps every point.
    for (const auto& inc : { std::pair { IDC_INC_X, IDC_SPIN_X }, std::pair { IDC_INC_Y, IDC_SPIN_Y } }) {
        QLineEdit* edit = addEdit(inc.first == IDC_INC_X ? "IncX:" : "IncY:", inc.first, 0);
        auto* spin = new QSpinBox(group);
        spin->setObjectName(QString::number(inc.second));
        spin->setRange(-9999, 9999);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        grid->addWidget(spin, row - 1, 3);
        // Adding the field again moves it from the three columns addEdit gave it to two, which
        // leaves column 3 to the spin box.
        grid->addWidget(edit, row - 1, 1, 1, 2);
        // The link runs one way: the spin box overwrites the field, while typing in the field
        // leaves the spin box as it was.
        connect(spin, &QSpinBox::valueChanged, edit,
            [edit](int value) { edit->setText(QString::number(value)); });
    }
    addEdit("CName:", IDC_CNAME, 46);
    addEdit("EName:", IDC_ENAME, 46);
    addEdit("OName:", IDC_ONAME, 46);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    outer->addWidget(m_ok, 1, 0);
    outer->addWidget(cancel, 1, 1);
    connect(m_ok, &QPushButton::clicked, this, &CLibConvertDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CLibConvertDlg::reject);

    g_GraphLibCatalog.EnsureMounted();
    for (size_t i = 0; i < g_GraphLibCatalog.Count(); ++i) {
        std::string name;
        g_GraphLibCatalog.GetLibFileName(i, name);
        m_libraries->addItem(QString::fromStdString(name));
    }
    // The names stay empty until a library is picked.
    if (m_libraries->count() > 0)
        m_libraries->setCurrentIndex(0);
    Edit(IDC_OUT_PATH)
        ->setText(QString::fromStdString(g_ProgramIni.ReadString(kSection, "OutPath", "C:\\DURVEN\\MOUNT")));
    Edit(IDC_MARK)->setText(QString::fromStdString(g_ProgramIni.ReadString(kSection, "MARK", "QLIB")));
    Edit(IDC_VERSION)->setText(QString::fromStdString(g_ProgramIni.ReadString(kSection, "VER", "6.0")));
    Edit(IDC_INC_X)->setText(QStringLiteral("0"));
    Edit(IDC_INC_Y)->setText(QStringLiteral("0"));
    Edit(IDC_RATIO)->setText(
        QString::number(static_cast<unsigned>(g_ProgramIni.GetInt(kSection, "Ratio", 1024))));

    // activated comes from a choice by the user, not from setCurrentIndex, so selecting the first
    // entry above opened no library.
    connect(m_libraries, &QComboBox::activated, this, [this] { OnSelchangeLibrary(); });
}

CLibConvertDlg::~CLibConvertDlg() = default;

QLineEdit* CLibConvertDlg::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

// The header is read only after a successful open; a library that does not open clears the three
// names, so those of the previous choice cannot remain.
void CLibConvertDlg::OnSelchangeLibrary()
{
    if (m_libraries->currentIndex() < 0)
        return;
    const bool open = m_library.Open(m_libraries->currentText().toStdString());
    const GraphLibHeader& header = m_library.Header();
    Edit(IDC_CNAME)->setText(open ? TextOf(header.CName) : QString());
    Edit(IDC_ENAME)->setText(open ? TextOf(header.EName) : QString());
    Edit(IDC_ONAME)->setText(open ? TextOf(header.OName) : QString());
}

void CLibConvertDlg::accept()
{
    Convert();
}

// Everything that can refuse the typed values comes before WriteHeader, so a refusal leaves the
// output folder as it was. After that point a failure can leave a new file holding just its header
// or part of the kinds.
bool CLibConvertDlg::Convert()
{
    const std::string fileName = m_libraries->currentText().toStdString();
    CGraphLib source;
    if (!source.Open(fileName)) {
        ShowMessageBox(kTitle, "The library cannot be opened:\n" + source.ErrorText(), MB_ICON_STOP);
        return false;
    }

    // Folders are typed with either separator, with or without one at the end.
    QString typed = Edit(IDC_OUT_PATH)->text();
    while (!typed.isEmpty() && typed.back().isSpace())
        typed.chop(1);
    if (typed.isEmpty()) {
        ShowMessageBox(kTitle, "Please type the folder of the new library.", MB_ICON_STOP);
        return false;
    }
    // The file name is joined on directly, so MapSettingsFolder has to return the folder with its
    // closing separator.
    const std::string output = MapSettingsFolder(typed.toStdString()) + fileName;
    // Writing the new file over the source would empty it before a symbol is read.
    std::error_code ec;
    // This compares the files themselves, not the spelling of their paths, so a link to the
    // source's folder is noticed too. When the output does not exist yet the answer is false, and
    // ec keeps the call from throwing.
    if (std::filesystem::equivalent(output, source.Path(), ec)) {
        ShowMessageBox(kTitle,
            "The new library would replace the library it is made from:\n" + output
                + "\nPlease choose another output folder.",
            MB_ICON_STOP);
        return false;
    }

    GraphLibHeader header;
    CopyText(header.Magic, Edit(IDC_MARK)->text().toStdString(), header.Magic.size());
    header.Version = static_cast<float>(NumberOf(Edit(IDC_VERSION)));
    header.HeaderSize = GraphLibHeader::kSize;
    // The clamp keeps large numbers within what int64_t can hold; the step through it drops the
    // fraction and the last cast keeps the low 16 bits. "1024.9" gives 1024, and 65537 gives 1.
    header.Resolution
        = static_cast<uint16_t>(static_cast<int64_t>(std::clamp(NumberOf(Edit(IDC_RATIO)), -1e9, 1e9)));
    // The fields limit the names to 46 characters, but this limit counts UTF-8 bytes, of which a
    // character may take several.
    CopyText(header.CName, Edit(IDC_CNAME)->text().toStdString(), 47);
    CopyText(header.EName, Edit(IDC_ENAME)->text().toStdString(), 47);
    CopyText(header.OName, Edit(IDC_ONAME)->text().toStdString(), 47);
    // The numbers are compared, not the texts, so "6" passes as well as "6.0".
    if (header.Version != CGraphLib::kCurrentVersion) {
        ShowMessageBox(kTitle, "Only libraries of version 6.0 can be written.", MB_ICON_STOP);
        return false;
    }
    if (!CGraphLib::WriteHeader(output, header)) {
        ShowMessageBox(kTitle, "The new library cannot be written:\n" + output, MB_ICON_STOP);
        return false;
    }
    CGraphLib target;
    if (!target.Load(output)) {
        ShowMessageBox(kTitle, "The new library does not read back:\n" + target.ErrorText(), MB_ICON_STOP);
        return false;
    }

    int lostKinds = 0, lostSymbols = 0;
    std::string firstError;
    // All losses are counted, but the final message has room for one reason: the first is kept.
    auto lose = [&firstError](const std::string& error) {
        if (firstError.empty())
            firstError = error;
    };
    uint16_t written = 0;
    for (uint32_t i = 0; i < source.KindCount() && i < source.Kinds().size(); ++i) {
        const std::string& name = source.Kinds()[i].Name;
        GraphKindRecord record;
        record.Size = GraphKindRecord::kSize;
        CopyText(record.CName, name, GraphKindRecord::kNameSize - 1);
        CopyText(record.EName, "New Kind " + std::to_string(i + 1), GraphKindRecord::kNameSize - 1);
        m_ok->setText(QString::fromStdString(name));
        if (!target.AddKind(record)) {
            ++lostKinds;
            lose(target.ErrorText());
            continue;
        }
        // The target's kind numbers count the kinds it accepted, not the source's. If the second
        // of three kinds is refused, the third has i = 2 but goes to kind 1, and its symbols must
        // follow it there.
        const uint16_t kind = written++;
        for (int j = 0; j < CGraphLib::kMaxSymbols; ++j) {
            std::unique_ptr<COutlinePath> symbol
                = source.GetGlyph(static_cast<uint16_t>(i), static_cast<uint16_t>(j), nullptr);
            // The first number without a symbol ends the kind and does not count as a loss.
            if (!symbol)
                break;
            if (!target.AppendGlyph(kind, *symbol)) {
                ++lostSymbols;
                lose(target.ErrorText());
            }
        }
    }
    if (lostKinds > 0 || lostSymbols > 0) {
        ShowMessageBox(kTitle,
            "Not everything was written to " + output + ": " + std::to_string(lostKinds) + " kind(s) and "
                + std::to_string(lostSymbols) + " symbol(s) are missing.\n" + firstError,
            MB_ICON_WARNING);
        return false;
    }
    return true;
}

// Cancel, the Escape key and the window's close button all end here, so each of them stores the
// settings. OK does not store them, since accept just converts.
void CLibConvertDlg::reject()
{
    g_ProgramIni.WriteString(kSection, "OutPath", Edit(IDC_OUT_PATH)->text().toStdString());
    g_ProgramIni.WriteString(kSection, "MARK", Edit(IDC_MARK)->text().left(49).toStdString());
    g_ProgramIni.WriteFloat(kSection, "VER", static_cast<float>(NumberOf(Edit(IDC_VERSION))));
    bool ok = false;
    const int ratio = Edit(IDC_RATIO)->text().trimmed().toInt(&ok);
    // A text that is not a whole number within int range is stored as 0.
    g_ProgramIni.WriteInt(kSection, "Ratio", ok ? ratio : 0);
    QDialog::reject();
}
