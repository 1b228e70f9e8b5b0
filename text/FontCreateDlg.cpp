/*
 * Builds a font file from an installed or mounted font, one glyph for each code in a range of rows
 * and columns. The choice is read from the widgets whenever it is needed, and both buttons get
 * their outlines through SourceGlyph. Create shifts and encodes the outlines, collects them in
 * memory and replaces the destination in one step. ReSample draws each glyph as a picture, traces
 * it and writes it into the file at once, so a later run resumes at the first entry not yet
 * written. The folder, mark and version are loaded from the program's settings at the start and
 * saved when the dialog is rejected.
 */
#include "text/FontCreateDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/FileStream.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/MovableMemory.h"
#include "text/BitmapTracer.h"
#include "text/CftFontList.h"
#include "text/FontSettingDlg.h"
#include "text/GlyphCodec.h"
#include "text/Language.h"
#include "text/TtfFontList.h"
#include "text/WinFontList.h"

using namespace fontdlg;
using namespace dlg;

namespace {

// The same section is read in OnInitDialog and written in reject, so the key names in the two
// places must stay equal.
constexpr const char* kSection = "FontCreate";
constexpr const char* kDefaultPath = "C:\\DURVEN\\MOUNT";
constexpr const char* kDefaultMark = "QCFT";
constexpr const char* kDefaultVersion = "6.0";
constexpr int kPreviewSide = 160;
// The picture's side equals kEm, so the em square fills the picture that OnResample hands to the
// tracer.
constexpr int kPictureSide = 1024;
constexpr float kEm = 1024;

class ComboRows : public CStringListTarget {
public:
    explicit ComboRows(QComboBox* combo)
        : m_combo(combo)
    {
    }
    void AddString(const std::string& text) override
    {
        m_combo->addItem(QString::fromStdString(MultiByteToUtf8(CP_ACP, text)));
    }

private:
    QComboBox* m_combo;
};

// The edit's text in the code page the font files keep their names in.
std::string Bytes(const QLineEdit* edit)
{
    return Utf8ToMultiByte(CP_ACP, edit->text().toStdString());
}

// The size counts bytes, not characters, because the header's fields are limited in bytes.
std::string Cut(std::string text, size_t size)
{
    if (text.size() > size)
        text.resize(size);
    return text;
}

// A whole number typed into a field; 0 for anything else.
int Integer(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// equivalent compares the files themselves, so two spellings or links to one file match, but it
// needs files that exist. The comparison of resolved paths covers a destination that has not been
// created yet.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec) && !ec;
}

// The stored index entry of a record at the offset, or 0 when the offset cannot make one.
uint32_t EntryOf(uint64_t offset, uint32_t position)
{
    return static_cast<uint32_t>(offset) ^ CftIndexKey(position);
}

// Whether a record at the offset would read back as "not written" or "no glyph".
bool AmbiguousOffset(uint64_t offset, uint32_t position)
{
    const uint32_t entry = EntryOf(offset, position);
    return entry == kCftNotWritten || entry == kCftNoGlyph;
}

void ReportWriteFailure(const std::string& path)
{
    ShowMessageBox("File write failed!", path, MB_ICON_STOP);
}

} // namespace

CFontCreateDlg::CFontCreateDlg(QWidget* parent)
    : QDialog(parent)
    , m_preview(kPreviewSide, kPreviewSide)
{
    setObjectName(QString::number(IDD_FONT_CREATE));
    setWindowTitle(QStringLiteral("Font CreateFrom WinTrueType"));

    m_pTypes = Control<QComboBox>(this, IDC_FC_FONT_TYPES);
    // This hidden combo runs parallel to the visible one: row n holds the font code of type row n.
    // ChosenSource relies on both being filled and cleared together.
    m_pCodes = Control<QComboBox>(this, IDC_FC_FONT_TYPE_CODES);
    m_pCodes->hide();
    m_pFonts = Control<QListWidget>(this, IDC_FC_FONTS);
    m_pPath = Control<QLineEdit>(this, IDC_FC_DEST_PATH);
    m_pName = Control<QLineEdit>(this, IDC_FC_DEST_NAME);
    m_pFirstRow = Control<QLineEdit>(this, IDC_FC_FIRST_ROW);
    m_pLastRow = Control<QLineEdit>(this, IDC_FC_LAST_ROW);
    m_pFirstColumn = Control<QLineEdit>(this, IDC_FC_FIRST_COLUMN);
    m_pLastColumn = Control<QLineEdit>(this, IDC_FC_LAST_COLUMN);
    m_pMark = Control<QLineEdit>(this, IDC_FC_MARK);
    m_pChineseName = Control<QLineEdit>(this, IDC_FC_CHINESE_NAME);
    m_pEnglishName = Control<QLineEdit>(this, IDC_FC_ENGLISH_NAME);
    m_pThirdName = Control<QLineEdit>(this, IDC_FC_THIRD_NAME);
    m_pVersion = Control<QLineEdit>(this, IDC_FC_VERSION);
    m_pIncX = Control<QLineEdit>(this, IDC_FC_INC_X);
    m_pIncY = Control<QLineEdit>(this, IDC_FC_INC_Y);
    // An arrow rewrites the field's text, and the textChanged signal then redraws the preview
    // through OnChangeInc. The delta is subtracted, so a delta of -1 raises an offset of 5 to 6.
    auto* spinX = new UpDown(
        this, IDC_FC_INC_X_SPIN, [this](int delta) { m_pIncX->setText(QString::number(IncX() - delta)); });
    auto* spinY = new UpDown(
        this, IDC_FC_INC_Y_SPIN, [this](int delta) { m_pIncY->setText(QString::number(IncY() - delta)); });
    // Painting merely copies m_preview. Whoever changes that bitmap must call update() on the
    // frame afterwards, as DrawPreview does.
    m_pPreview = new PreviewFrame(this, IDC_FC_PREVIEW, QSize(kPreviewSide, kPreviewSide),
        [this](DeviceContext& dc, int width, int height) { dc.BitBlt(0, 0, width, height, m_preview, 0, 0, SRCCOPY); });
    m_pPreview->setMaximumSize(kPreviewSide, kPreviewSide);
    auto* create = new QPushButton(QStringLiteral("Create"), this);
    create->setObjectName(QStringLiteral("1"));
    m_pQuit = new QPushButton(QStringLiteral("Quit"), this);
    m_pQuit->setObjectName(QStringLiteral("2"));
    auto* resample = new QPushButton(QStringLiteral("ReSample"), this);
    resample->setObjectName(QString::number(IDC_FC_RESAMPLE));

    auto* dest = new QGroupBox(QStringLiteral("Dest"), this);
    auto* destForm = new QFormLayout(dest);
    destForm->addRow(QStringLiteral("File Path:"), m_pPath);
    destForm->addRow(QStringLiteral("File Name:"), m_pName);
    auto* range = new QFormLayout;
    range->addRow(QStringLiteral("BQH:"), m_pFirstRow);
    range->addRow(QStringLiteral("EQH:"), m_pLastRow);
    range->addRow(QStringLiteral("BWH:"), m_pFirstColumn);
    range->addRow(QStringLiteral("EWH:"), m_pLastColumn);
    auto* names = new QFormLayout;
    names->addRow(QStringLiteral("CFTMark:"), m_pMark);
    names->addRow(QStringLiteral("CName:"), m_pChineseName);
    names->addRow(QStringLiteral("EName:"), m_pEnglishName);
    names->addRow(QStringLiteral("OName:"), m_pThirdName);
    names->addRow(QStringLiteral("fVer:"), m_pVersion);
    names->addRow(QStringLiteral("INCX"), FieldWithArrows(m_pIncX, spinX));
    names->addRow(QStringLiteral("INCY"), FieldWithArrows(m_pIncY, spinY));

    auto* sourceColumn = new QVBoxLayout;
    sourceColumn->addWidget(m_pTypes);
    sourceColumn->addWidget(m_pFonts);
    sourceColumn->addWidget(m_pPreview);
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(dest);
    fieldColumn->addLayout(range);
    fieldColumn->addLayout(names);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(create);
    buttons->addWidget(m_pQuit);
    buttons->addWidget(resample);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(sourceColumn);
    layout->addLayout(fieldColumn);
    layout->addLayout(buttons);

    connect(m_pTypes, &QComboBox::activated, this, [this] { OnSelchangeFontType(); });
    connect(m_pFonts, &QListWidget::currentRowChanged, this, [this] { OnSelchangeFont(); });
    // The offsets use textChanged, so the arrows' setText counts as a change too. The range fields
    // below use textEdited, which ignores setText; code that sets them has to call UpdatePreview
    // itself.
    connect(m_pIncX, &QLineEdit::textChanged, this, [this] { OnChangeInc(); });
    connect(m_pIncY, &QLineEdit::textChanged, this, [this] { OnChangeInc(); });
    // The preview shows the first code of the range.
    connect(m_pFirstRow, &QLineEdit::textEdited, this, [this] { UpdatePreview(); });
    connect(m_pFirstColumn, &QLineEdit::textEdited, this, [this] { UpdatePreview(); });
    connect(create, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(resample, &QPushButton::clicked, this, [this] { OnResample(); });
    connect(m_pQuit, &QPushButton::clicked, this, &CFontCreateDlg::OnCancel);
}

int CFontCreateDlg::DoModal()
{
    OnInitDialog();
    return RunModalDialog(*this);
}

void CFontCreateDlg::OnInitDialog()
{
    // Setting the offsets to "0" would otherwise run OnChangeInc before the type and font lists
    // are filled. The final call to OnSelchangeFontType then fills the font list, names, range and
    // preview from the first type.
    const QSignalBlocker blockX(m_pIncX);
    const QSignalBlocker blockY(m_pIncY);
    m_pPath->setText(QString::fromStdString(g_ProgramIni.ReadString(kSection, "DefaultPath", kDefaultPath)));
    m_pMark->setText(QString::fromStdString(g_ProgramIni.ReadString(kSection, "CFTMARK", kDefaultMark)));
    m_pVersion->setText(QString::fromStdString(g_ProgramIni.ReadString(kSection, "CFTVER", kDefaultVersion)));
    m_pIncX->setText(QStringLiteral("0"));
    m_pIncY->setText(QStringLiteral("0"));
    {
        const QSignalBlocker blockTypes(m_pTypes);
        m_pTypes->clear();
        m_pCodes->clear();
        ComboRows names(m_pTypes);
        ComboRows codes(m_pCodes);
        g_Language.FillFontTypeCombos(names, codes);
        m_pTypes->setCurrentIndex(m_pTypes->count() > 0 ? 0 : -1);
    }
    OnSelchangeFontType();
}

// Reads the choice afresh from the widgets, so no copy of it can go stale. The low byte of the
// code is the character set and the next four bits are the font type: 0x0386 gives set 134 and
// type 3. If no valid code is selected, the fields not yet set keep their defaults; with a valid
// code but no selected font, fontIndex is -1.
CFontCreateDlg::Source CFontCreateDlg::ChosenSource() const
{
    Source source;
    const int row = m_pTypes->currentIndex();
    if (row < 0 || row >= m_pCodes->count())
        return source;
    bool ok = false;
    source.fontCode = m_pCodes->itemText(row).toInt(&ok);
    if (!ok || source.fontCode < 0) {
        source.fontCode = -1;
        return source;
    }
    source.charset = source.fontCode & 0xFF;
    source.fontType = (source.fontCode >> 8) & 0x0F;
    source.slot = g_Language.GetLanguageIndex(source.charset);
    source.fontIndex = m_pFonts->currentRow();
    return source;
}

void CFontCreateDlg::OnSelchangeFontType()
{
    const Source source = ChosenSource();
    {
        // Filling the list and choosing row 0 stay silent, so OnSelchangeFont runs once, from the
        // explicit call after this block. An empty list skips that call and leaves the name fields
        // as they were.
        const QSignalBlocker block(m_pFonts);
        m_pFonts->clear();
        if (source.fontCode >= 0) {
            for (const std::string& name : FontNamesOf(source.slot, source.fontType))
                m_pFonts->addItem(QString::fromStdString(name));
        }
        if (m_pFonts->count() > 0)
            m_pFonts->setCurrentRow(0);
    }
    if (m_pFonts->count() > 0)
        OnSelchangeFont();

    struct Range {
        int firstRow, lastRow, firstColumn, lastColumn;
    };
    // The table is indexed by language slot, and a code is row * 256 + column. Slot 1, for
    // example, starts at 176 * 256 + 161 = 45217 and spans 73 rows of 95 columns, 6935 codes. For
    // a slot outside the table the range fields keep their values.
    static const Range ranges[] = { { 0, 0, 32, 255 }, { 176, 248, 161, 255 }, { 160, 175, 161, 255 },
        { 176, 200, 161, 254 }, { 176, 200, 161, 254 } };
    if (source.slot >= 0 && source.slot < static_cast<int>(std::size(ranges))) {
        const Range& r = ranges[source.slot];
        m_pFirstRow->setText(QString::number(r.firstRow));
        m_pLastRow->setText(QString::number(r.lastRow));
        m_pFirstColumn->setText(QString::number(r.firstColumn));
        m_pLastColumn->setText(QString::number(r.lastColumn));
        UpdatePreview();
    }
}

void CFontCreateDlg::OnSelchangeFont()
{
    FillFromFont(true);
}

void CFontCreateDlg::OnChangeInc()
{
    FillFromFont(false);
}

// Runs both when a font is chosen and when an offset changes. The name fields are refilled in both
// cases; nameDestination decides just whether the destination's file name is replaced as well.
void CFontCreateDlg::FillFromFont(bool nameDestination)
{
    const Source source = ChosenSource();
    if (source.slot < 0 || source.fontType < 0 || source.fontIndex < 0)
        return;
    const QListWidgetItem* item = m_pFonts->item(source.fontIndex);
    const QString name = item ? item->text() : QString();
    m_pEnglishName->setText(name);
    m_pChineseName->setText(name);
    if (source.fontType >= FONT_TYPE_CFT) {
        // The file keeps the third name lowered; shown raised back, so that writing it lowers it
        // once, as the source has it.
        std::string stored;
        g_CftFontList.ReadHeaderOfFont(
            source.slot, source.fontType - FONT_TYPE_CFT, source.fontIndex, stored);
        m_pThirdName->setText(QString::fromStdString(MultiByteToUtf8(CP_ACP, RestoreCftName(stored))));
        // A mounted font is named after its file, and "ReSample" completes a file of that name
        // in the destination folder. The file name is filled in only when the font is chosen,
        // so that a name the user types afterwards stays.
        const std::filesystem::path file(SourceFile());
        if (!file.empty()) {
            m_pEnglishName->setText(QString::fromStdString(file.stem().string()));
            if (nameDestination)
                m_pName->setText(QString::fromStdString(file.filename().string()));
        }
    } else {
        m_pThirdName->setText(name);
    }
    UpdatePreview();
}

// Gives the file behind the chosen font, or an empty string when nothing is chosen or the type is
// neither TTF nor CFT. OnOK and OnResample use it to refuse a destination that is the source
// itself, and take an empty result to mean that there is nothing to clash with.
std::string CFontCreateDlg::SourceFile() const
{
    const Source source = ChosenSource();
    if (source.slot < 0 || source.fontIndex < 0)
        return {};
    std::string file;
    if (source.fontType == FONT_TYPE_TTF)
        g_TtfFontList.GetCatalog().GetFileName(source.slot, 0, source.fontIndex, file);
    else if (source.fontType >= FONT_TYPE_CFT)
        g_CftFontList.GetCatalog().GetFileName(
            source.slot, source.fontType - FONT_TYPE_CFT, source.fontIndex, file);
    return file;
}

// The single way to a source outline, for the preview and for both ways of creating a font. The
// result belongs to the caller and must be tested for null, which is also what comes back when no
// font is chosen.
std::unique_ptr<COutlinePath> CFontCreateDlg::SourceGlyph(uint16_t code) const
{
    const Source source = ChosenSource();
    if (source.slot < 0 || source.fontIndex < 0)
        return nullptr;
    if (source.fontType == FONT_TYPE_WIN)
        return g_WinFontList.GetGlyphOutline(source.charset, source.fontIndex, code, nullptr);
    if (source.fontType == FONT_TYPE_TTF)
        return g_TtfFontList.GetGlyphOutline(source.slot, source.fontIndex, code);
    return g_CftFontList.GetGlyphOutline(
        source.slot, source.fontType - FONT_TYPE_CFT, source.fontIndex, code, nullptr);
}

int CFontCreateDlg::IncX() const
{
    return Integer(m_pIncX);
}
int CFontCreateDlg::IncY() const
{
    return Integer(m_pIncY);
}

// Without an outline just the empty frame is drawn; OnResample uses that to wipe the preview
// before tracing starts.
void CFontCreateDlg::DrawPreview(const COutlinePath* outline)
{
    m_preview.Fill(0xFFFFFF);
    {
        // The device context is confined to this block, so it is gone before the frame is asked to
        // repaint from the bitmap.
        DeviceContext dc(m_preview);
        dc.Rectangle(0, 0, m_preview.Width(), m_preview.Height());
        if (outline) {
            const CMatrix scale(kFontCreatePreviewScale, 0, 0, kFontCreatePreviewScale, 0, 0);
            outline->StrokeTransformed(dc, &scale);
        }
    }
    m_pPreview->update();
}

void CFontCreateDlg::UpdatePreview()
{
    // Row 176 and column 161 give code 45217; the cast keeps the low 16 bits if larger numbers are
    // typed.
    uint16_t code = static_cast<uint16_t>(Integer(m_pFirstRow) * 256 + Integer(m_pFirstColumn));
    // The first range of the table starts at code 32, a space, which would show nothing. For a
    // Windows font the digit 8 stands in, in the preview alone.
    if (ChosenSource().fontType == FONT_TYPE_WIN && code <= 32)
        code = '8';
    std::unique_ptr<COutlinePath> glyph = SourceGlyph(code);
    if (!glyph) {
        m_preview.Fill(0xFFFFFF);
        m_pPreview->update();
        return;
    }
    // The offsets are applied before the square is added. Added earlier, the square would move
    // along with the glyph and no longer show the shift.
    const CMatrix move(1, 0, 0, 1, static_cast<float>(IncX()), static_cast<float>(IncY()));
    glyph->Transform(&move);
    glyph->ApplyMatrix();
    glyph->TrimEnds();
    // The em square around the glyph shows where the offsets put it.
    glyph->AddPoint(0, 0, OF_MOVE);
    glyph->AddPoint(kEm, 0, OF_ONCURVE);
    glyph->AddPoint(kEm, kEm, OF_ONCURVE);
    glyph->AddPoint(0, kEm, OF_ONCURVE);
    glyph->AddPoint(0, 0, OF_CLOSE_POINT);
    glyph->AddEnd();
    DrawPreview(glyph.get());
}

// "Song" becomes "Song.CFT", while "Song.dat" stays as typed and an empty name gets no extension.
// The name is appended without a separator, so the mapped folder has to end in one.
std::string CFontCreateDlg::DestinationPath() const
{
    const std::string folder = m_pPath->text().trimmed().toStdString();
    std::string name = m_pName->text().trimmed().toStdString();
    // Mounted fonts are found by their extension: a bare name gets it.
    if (!name.empty() && std::filesystem::path(name).extension().empty())
        name += ".CFT";
    return MapSettingsFolder(folder.empty() ? std::string("\\") : folder) + name;
}

void CFontCreateDlg::OfferCreatedFont(int slot)
{
    if (slot < 0)
        return;
    // The destination folder becomes a mounted folder of the source's language unless it is
    // one already; then the fonts are mounted again, so the new font is in the lists at once.
    const QString text = m_pPath->text().trimmed();
    const std::string typed = text.isEmpty() ? std::string(1, '\\') : text.toStdString();
    const std::string folder = MapSettingsFolder(typed);
    const int mounts = g_Language.GetMountCount(slot);
    bool mounted = false;
    for (int mount = 0; mount < mounts && !mounted; ++mount) {
        std::string path;
        g_Language.GetMountPath(slot, mount, path);
        // Both sides are compared in mapped form, so different spellings that map to the same
        // folder count as one. An empty mount path is no match.
        mounted = !path.empty() && MapSettingsFolder(path) == folder;
    }
    if (!mounted) {
        // Mounts are numbered from 0, so the present count is the number of the new one. With slot
        // 1 and two mounts, the section "Language1" gets MountPath2, MountName2 and Mounts = 3.
        // The path is stored as typed, not as mapped.
        char section[32];
        char key[32];
        std::snprintf(section, sizeof section, "Language%d", slot);
        std::snprintf(key, sizeof key, "MountPath%d", mounts);
        g_ProgramIni.WriteString(section, key, typed);
        std::snprintf(key, sizeof key, "MountName%d", mounts);
        g_ProgramIni.WriteString(section, key, "Outline");
        g_ProgramIni.WriteInt(section, "Mounts", mounts + 1);
    }
    // This runs even when the folder was mounted already, because the file in it is new. The
    // settings must be written before it.
    g_CftFontList.MountFonts();
}

// Turns the fields into a header, or returns false and leaves the header alone when no font is
// chosen or the range is not an ascending one within 0 to 255. A field that is not a number counts
// as 0 here. OnOK writes the result; OpenOrCreateFile also uses it to check a file that exists.
bool CFontCreateDlg::BuildHeader(CftHeader& header) const
{
    if (ChosenSource().fontIndex < 0)
        return false;
    const int firstRow = Integer(m_pFirstRow);
    const int lastRow = Integer(m_pLastRow);
    const int firstColumn = Integer(m_pFirstColumn);
    const int lastColumn = Integer(m_pLastColumn);
    if (firstRow < 0 || firstColumn < 0 || lastRow > 255 || lastColumn > 255 || firstRow > lastRow
        || firstColumn > lastColumn)
        return false;
    header = CftHeader();
    header.magic = Cut(Bytes(m_pMark), 5);
    header.langId = GetSystemDefaultLangID();
    header.version = static_cast<float>(ParseNumber(m_pVersion->text().toStdString()));
    header.headerSize = kCftHeaderSize;
    // Names are cut one byte below the field's size, which leaves room for a terminating zero.
    header.chineseName = Cut(Bytes(m_pChineseName), kCftNameSize - 1);
    header.englishName = Cut(Bytes(m_pEnglishName), kCftNameSize - 1);
    // The name is cut first and scrambled afterwards. FillFromFont shows the restored form, so a
    // name taken over from a CFT font is scrambled once and not twice.
    header.thirdName = ScrambleCftName(Cut(Bytes(m_pThirdName), kCftNameSize - 1));
    // The index follows the header directly; OpenOrCreateFile rejects a file whose index offset
    // differs from this.
    header.indexOffset = kCftHeaderSize;
    header.resolution = 1024;
    header.firstRow = static_cast<uint8_t>(firstRow);
    header.lastRow = static_cast<uint8_t>(lastRow);
    header.firstColumn = static_cast<uint8_t>(firstColumn);
    header.lastColumn = static_cast<uint8_t>(lastColumn);
    return true;
}

// The Quit button's caption doubles as the progress display, in hexadecimal: row 176 and column
// 161 show as "b0,a1".
void CFontCreateDlg::ShowProgress(int row, int column)
{
    m_pQuit->setText(QString::asprintf("%2x,%2x", row, column));
}

// Returns 0 when the header cannot be built, -1 when the user declines or a file operation fails,
// and 1 when the font is in place. The dialog stays open in each case. The checks come before the
// destination is opened, so a refusal leaves the disk as it was.
int CFontCreateDlg::OnOK()
{
    CftHeader header;
    if (!BuildHeader(header))
        return 0;
    const std::string path = DestinationPath();
    const std::string source = SourceFile();
    if (!source.empty() && SameFile(source, path)) {
        ShowMessageBox(
            "Font Create", path + "\nis the font being read: choose another file name.", MB_ICON_STOP);
        return -1;
    }
    std::error_code ec;
    if (std::filesystem::exists(path, ec)
        && ShowMessageBox("Font Create", path + "\nexists. Replace it?", MB_ICON_QUESTION, MB_BUTTONS_YESNO)
            != ID_YES)
        return -1;
    // The font is written beside its name and renamed into place, so a failed write leaves
    // the file that was there and no half-written font.
    AtomicFileWriter file;
    if (!file.Open(path)) {
        ShowMessageBox("File create faild!", path, MB_ICON_STOP);
        return -1;
    }

    const int incX = IncX();
    const int incY = IncY();
    const CMatrix move(1, 0, 0, 1, static_cast<float>(incX), static_cast<float>(incY));
    CCftFileWriter writer(header);
    // The counters are int although the header keeps bytes: a byte counter would wrap from 255 to
    // 0 and never get past a last row of 255.
    for (int row = header.firstRow; row <= header.lastRow; ++row) {
        for (int column = header.firstColumn; column <= header.lastColumn; ++column) {
            const uint16_t code = static_cast<uint16_t>(row * 256 + column);
            ShowProgress(row, column);
            std::unique_ptr<COutlinePath> glyph = SourceGlyph(code);
            MemoryHandle record;
            if (glyph) {
                glyph->Transform(&move);
                glyph->ApplyMatrix();
                g_GlyphCodec.EncodeOutline(*glyph, record);
            }
            // No glyph, a failed encoding and a record with nothing after its fixed header all end
            // up as missing. Every code in the range is thus either added or marked.
            if (!record || record->Size() <= GlyphRecord::kSizeBytes) {
                writer.MarkMissing(code);
                continue;
            }
            writer.AddGlyph(code, *record);
            if (column == header.firstColumn) {
                // Once per row the record is decoded again and drawn, so the preview shows the
                // glyph as it was encoded, not the source outline.
                std::unique_ptr<COutlinePath> drawn
                    = g_GlyphCodec.DecodeRecord(record->Data() + GlyphRecord::kSizeBytes,
                        record->Size() - GlyphRecord::kSizeBytes, nullptr, GlyphRecord::kPackedVersion);
                DrawPreview(drawn.get());
            }
        }
    }
    const std::vector<uint8_t> bytes = writer.Bytes();
    // The whole font is built in memory first, so the disk is touched in one go. Until Commit
    // succeeds, the file under the final name stays as it was.
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        file.Abandon();
        ReportWriteFailure(path);
        return -1;
    }
    OfferCreatedFont(ChosenSource().slot);
    return 1;
}

// Prepares the file that OnResample fills: returns 1 with the header to work by, or -1 after
// telling the user why not. A file that exists must agree with the dialog's fields in mark,
// version, range and language, since the glyphs it already holds were placed by those values. The
// names are not compared.
int CFontCreateDlg::OpenOrCreateFile(const std::string& path, CftHeader& header)
{
    CftHeader expected;
    if (!BuildHeader(expected))
        return -1;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        DiskFile file;
        CftHeader stored;
        if (!file.Open(path, DiskFile::ReadOnly)) {
            ShowMessageBox("Resample", path + "\ncannot be read.", MB_ICON_STOP);
            return -1;
        }
        // Mismatches are gathered rather than reported one at a time, so one message shows the
        // user everything that has to be changed.
        std::string errors;
        char line[160];
        if (!CCftFontList::ReadHeader(file, stored)) {
            errors += "Err in HeadSize: the file is too short\r\n";
        } else {
            if (stored.magic != expected.magic) {
                std::snprintf(line, sizeof line, "Err Magic %s \r\n", stored.magic.c_str());
                errors += line;
            }
            if (stored.version != expected.version) {
                std::snprintf(
                    line, sizeof line, "Err FontVersion [%.2f]\r\n", static_cast<double>(stored.version));
                errors += line;
            }
            if (stored.firstRow != expected.firstRow || stored.lastRow != expected.lastRow
                || stored.firstColumn != expected.firstColumn || stored.lastColumn != expected.lastColumn) {
                std::snprintf(line, sizeof line, "Err in SQH=[%d],EQH=[%d],SWH=[%d],EWH=[%d] \r\n",
                    stored.firstRow, stored.lastRow, stored.firstColumn, stored.lastColumn);
                errors += line;
            }
            if (stored.resolution != 1024) {
                std::snprintf(line, sizeof line, "Err in Reslution [%d]\r\n", stored.resolution);
                errors += line;
            }
            if (stored.langId != expected.langId) {
                std::snprintf(line, sizeof line, "Err in Language ID [%x]\r\n", stored.langId);
                errors += line;
            }
            if (stored.headerSize != kCftHeaderSize) {
                std::snprintf(line, sizeof line, "Err in HeadSize [%x]\r\n", stored.headerSize);
                errors += line;
            }
            if (stored.indexOffset != kCftHeaderSize) {
                std::snprintf(line, sizeof line, "Err in IndexOffset [%x]\r\n", stored.indexOffset);
                errors += line;
            } else if (!stored.FitsFile(file.Length())) {
                errors += "Err in Index: the file ends inside it\r\n";
            }
        }
        if (!errors.empty()) {
            ShowMessageBox("Resample", path + "\r\n" + errors, MB_ICON_STOP);
            return -1;
        }
        // The stored header is handed back, not the one from the dialog, because it describes the
        // file being continued.
        header = stored;
        return 1;
    }

    AtomicFileWriter file;
    if (!file.Open(path)) {
        ShowMessageBox("File create faild!", path, MB_ICON_STOP);
        return -1;
    }
    // No glyph has been added or marked missing in this writer, so the file starts out with its
    // header and index, and records are appended later by WriteGlyph.
    const std::vector<uint8_t> bytes = CCftFileWriter(expected).Bytes();
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        file.Abandon();
        ReportWriteFailure(path);
        return -1;
    }
    header = expected;
    return 1;
}

// Finds where a resampling run has to start. The result is 0 when the file cannot be read, has
// another record version or is too short for its index, and 1 otherwise.
int CFontCreateDlg::FindFirstEmptyEntry(const std::string& path, int& row, int& column)
{
    DiskFile file;
    CftHeader header;
    if (!file.Open(path, DiskFile::ReadOnly) || !CCftFontList::ReadHeader(file, header))
        return 0;
    if (header.version != GlyphRecord::kPackedVersion || !header.FitsFile(file.Length()))
        return 0;
    const uint32_t count = header.IndexCount();
    std::vector<uint8_t> index(size_t { count } * 4);
    if (!file.Seek(header.indexOffset) || !file.ReadExact(index.data(), index.size()))
        return 0;
    const int columns = header.lastColumn - header.firstColumn + 1;
    for (uint32_t i = 0; i < count; ++i) {
        // The raw entry is compared, without taking the key off, because the mark is stored
        // unkeyed. With 95 columns and a range starting at row 176, column 161, entry 100 is row
        // 177, column 166.
        if (LoadU32(&index[size_t { i } * 4]) == kCftNotWritten) {
            row = header.firstRow + static_cast<int>(i) / columns;
            column = header.firstColumn + static_cast<int>(i) % columns;
            return 1;
        }
    }
    // A complete index yields a position past the last row, so the loop in OnResample does not run
    // and the call still counts as a success.
    row = header.lastRow + 1;
    column = header.lastColumn + 1;
    return 1;
}

// Appends one record to the file and points its index entry at it; a null or empty record just
// marks the code as having no glyph. Returns 0 for a code outside the range or when a file
// operation fails. Glyphs are added at the end, so records written earlier do not move.
int CFontCreateDlg::WriteGlyph(
    const std::string& path, const CftHeader& header, int row, int column, const uint8_t* record, size_t size)
{
    if (row < header.firstRow || row > header.lastRow || column < header.firstColumn
        || column > header.lastColumn)
        return 0;
    // This is the inverse of the division in FindFirstEmptyEntry: row 177, column 166 in a range
    // starting at 176 and 161 with 95 columns gives 95 + 5 = 100, and its entry lies 400 bytes
    // into the index.
    const auto position
        = static_cast<uint32_t>((row - header.firstRow) * (header.lastColumn - header.firstColumn + 1)
            + (column - header.firstColumn));
    uint32_t entry = kCftNoGlyph;
    if (record && size > 0) {
        DiskFile file;
        if (!file.Open(path, DiskFile::ReadWrite))
            return 0;
        const uint64_t end = file.Length();
        // An offset that would read back as "not written" or "no glyph" is moved by padding.
        uint64_t offset = end;
        // For a given position only two 32-bit offsets collide with the marks, so at most two
        // bytes of padding are needed.
        while (AmbiguousOffset(offset, position))
            ++offset;
        // Entries hold 32 bits, so a record that would reach beyond that limit is refused before
        // anything is written.
        if (offset + size > UINT32_MAX)
            return 0;
        const std::vector<uint8_t> padding(static_cast<size_t>(offset - end), 0);
        // The record is on disk before its entry points at it: a run that stops in between
        // leaves the entry unwritten, and the next run writes the glyph again.
        if (!file.Seek(end) || (!padding.empty() && !file.Write(padding.data(), padding.size()))
            || !file.Write(record, size) || !file.Close())
            return 0;
        entry = EntryOf(offset, position);
    }
    DiskFile file;
    uint8_t word[4];
    StoreU32(word, entry);
    // The file is opened anew, because the record was closed above to push it out first. For a
    // missing glyph this is the only write.
    if (!file.Open(path, DiskFile::ReadWrite) || !file.Seek(header.indexOffset + uint64_t { 4 } * position)
        || !file.Write(word, sizeof word) || !file.Close())
        return 0;
    return 1;
}

// Returns 0 when the user declines, the header cannot be built or the index cannot be read, -1 on
// a refusal or failure already reported, and 1 when the range is complete. Unlike OnOK it works
// directly on the destination file, so what was done before a stop is kept.
int CFontCreateDlg::OnResample()
{
    if (ShowMessageBox("Resample", "Are You Sure Resample?", MB_ICON_QUESTION, MB_BUTTONS_YESNO) != ID_YES)
        return 0;
    CftHeader expected;
    if (!BuildHeader(expected))
        return 0;
    const std::string path = DestinationPath();
    const std::string source = SourceFile();
    if (!source.empty() && SameFile(source, path)) {
        ShowMessageBox(
            "Resample", path + "\nis the font being read: choose another file name.", MB_ICON_STOP);
        return -1;
    }
    CBitmapTracer* tracer = GetBitmapTracer();
    if (!tracer) {
        // Without a tracer every glyph would be stored as missing, and a later run could not
        // tell them from glyphs the font lacks.
        ShowMessageBox("Resample", "No tracing library is available.", MB_ICON_STOP);
        return -1;
    }
    CftHeader header;
    if (OpenOrCreateFile(path, header) < 0)
        return -1;
    int startRow = 0;
    int startColumn = 0;
    if (!FindFirstEmptyEntry(path, startRow, startColumn))
        return 0;

    const float incX = static_cast<float>(IncX());
    const float incY = static_cast<float>(IncY());
    for (int row = startRow; row <= header.lastRow; ++row) {
        // Only the first row starts in the middle. Resuming at row 177, column 166 does 166 to the
        // last column there, then starts row 178 at the first column again.
        for (int column = row == startRow ? startColumn : header.firstColumn; column <= header.lastColumn;
             ++column) {
            ShowProgress(row, column);
            const uint16_t code = static_cast<uint16_t>(row * 256 + column);
            std::unique_ptr<COutlinePath> glyph = SourceGlyph(code);
            MemoryHandle record;
            if (glyph) {
                glyph->ApplyMatrix();
                MemoryHandle direct;
                // The untraced outline is encoded just to learn its size, as a yardstick for the
                // traced one; the record itself is thrown away.
                const uint32_t referenceSize = g_GlyphCodec.EncodeOutline(*glyph, direct);
                Bitmap picture(kPictureSide, kPictureSide);
                {
                    // The block ends the device context's use of the picture before the tracer
                    // reads the image.
                    DeviceContext dc(picture);
                    dc.SelectBrush(Brush { BS_SOLID, 0, HS_HORIZONTAL });
                    dc.SelectPen(Pen { PS_SOLID, 1, 0 });
                    glyph->Draw(dc, 0);
                }
                // The picture holds the em square only: a glyph reaching out of it is traced
                // cut off, and moved back by what lies outside.
                const CFloatRect box = glyph->Box();
                float dx = 0;
                float dy = 0;
                // With the left edge at -10, dx becomes -8; with the right edge at 1034, it
                // becomes 1034 - 1022 = 12. If both sides stick out, the two amounts are summed.
                if (box.left < 0)
                    dx += box.left + 2;
                if (box.top < 0)
                    dy += box.top + 2;
                if (box.right > kEm)
                    dx += box.right - (kEm - 2);
                if (box.bottom > kEm)
                    dy += box.bottom - (kEm - 2);
                glyph.reset();
                DrawPreview(nullptr);
                std::unique_ptr<CSeg> traced = tracer->Vectorize(picture.Image(), true, m_pPreview);
                std::unique_ptr<COutlinePath> outline
                    = traced ? traced->GetOutline(nullptr, nullptr) : nullptr;
                traced.reset();
                if (outline) {
                    // The offsets from the dialog are added after tracing, together with the
                    // correction, so they cannot push the glyph out of the picture.
                    const CMatrix move(1, 0, 0, 1, dx + incX, dy + incY);
                    outline->Transform(&move);
                    outline->ApplyMatrix();
                    const uint32_t size = g_GlyphCodec.EncodeOutline(*outline, record);
                    // Three beeps tell that tracing made the glyph bigger than its direct
                    // encoding. The traced record is stored all the same.
                    if (size > 0 && size > referenceSize && referenceSize > 0) {
                        for (int i = 0; i < 3; ++i)
                            MessageBeep(0);
                    }
                }
            }
            // A code without a usable record is written too, as "no glyph". Left unwritten, it
            // would be the place where every later run starts again.
            const bool written = record && record->Size() > GlyphRecord::kSizeBytes
                ? WriteGlyph(path, header, row, column, record->Data(), record->Size())
                : WriteGlyph(path, header, row, column, nullptr, 0);
            if (!written) {
                ReportWriteFailure(path);
                return -1;
            }
        }
    }
    return 1;
}

void CFontCreateDlg::OnCancel()
{
    reject();
}

// QDialog also comes here for Escape and for closing the window, so the settings are saved on
// those ways out as well as through Quit. They are stored as typed, whether or not a font was
// created.
void CFontCreateDlg::reject()
{
    g_ProgramIni.WriteString(kSection, "DefaultPath", m_pPath->text().toStdString());
    g_ProgramIni.WriteString(kSection, "CFTMARK", m_pMark->text().toStdString());
    g_ProgramIni.WriteString(kSection, "CFTVER", m_pVersion->text().toStdString());
    QDialog::reject();
}

void RunFontCreateDialog(QWidget* parent)
{
    CFontCreateDlg dialog(parent);
    dialog.DoModal();
}
