#include "app/QUORVINXApp.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/MainFrame.h"
#include "app/PaletteManager.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXFrame.h"
#include "app/ViewTimers.h"
#include "model/TransformDll.h"
#include "platform/Clipboard.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegistryStore.h"
#include "resources/CommandIds.h"
#include "text/Big5GbTable.h"
#include "text/CftFontList.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"
// Font change on opening.
#include "app/DocumentFile.h"
#include "app/FontChangeCheck.h"
#include "text/FontChangeDlg.h"

uint32_t g_MakerMode = 0;
uint32_t g_AutoBD = 1;

namespace {

constexpr int kRecentFileCount = 4;
constexpr const char* kRecentSection = "Recent File List";
constexpr const char* kFileFilter = "Durven files (*.qvx)";

CQUORVINXApp* g_app = nullptr;

std::function<void()>& GraphLibCatalogReload()
{
    static std::function<void()> reload;
    return reload;
}

CQUORVINXApp::FileDialog& FileDialogSlot()
{
    static CQUORVINXApp::FileDialog dialog;
    return dialog;
}

std::string AskFileName(bool open, const std::string& suggested)
{
    if (FileDialogSlot())
        return FileDialogSlot()(open, suggested);
    QFileDialog dialog(GetMainFrame(), QString(), QString::fromStdString(suggested), kFileFilter);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix("qvx");
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

// The built-in splash picture, drawn once: shown when "logo.bmp" gives none.
QImage BuiltInSplashPicture()
{
    QImage image(300, 244, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 128));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 40, 300, 80), Qt::AlignCenter, QStringLiteral("QUORVINX"));
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, 110, 300, 40), Qt::AlignCenter, QStringLiteral("Durven V6.1"));
    return image;
}

// The global objects in the order the program makes them.
struct GlobalObject {
    const char* name;
    void (*make)();
    void (*destroy)();
};

void Nothing() { }

void MakeApplication()
{
    if (!g_app)
        new CQUORVINXApp;
}
void DestroyApplication()
{
    delete g_app;
}

// Plain globals (settings files, profile, palettes, cutting options, fonts, codec, language
// table, drag record, text attributes) need no making: their constructors touch no file and no
// other global, so they stand in their start state before main; they are listed to keep the
// order visible. The ones made here live on the heap because their making reads files or
// loads a library, which must wait for the program folder.
const GlobalObject kGlobalObjects[] = {
    { "g_ProgramIni", Nothing, Nothing },
    { "g_CuttersIni", Nothing, Nothing },
    { "g_Profile", Nothing, Nothing },
    { "g_PaletteManager", Nothing, Nothing },
    { "g_CutInfo", Nothing, Nothing },
    { "g_BezierTable", Nothing, Nothing },
    { "g_CutterDevice", Nothing, Nothing },
    { "g_WinFontList", Nothing, Nothing },
    { "g_TtfFontList", Nothing, Nothing },
    { "g_CftFontList", Nothing, Nothing },
    { "g_GraphLibCatalog", Nothing, Nothing },
    { "g_GlyphCodec", Nothing, Nothing },
    { "g_Language", Nothing, Nothing },
    { "g_DragHelper", Nothing, Nothing },
    { "theApp", MakeApplication, DestroyApplication },
    { "g_DragState", Nothing, Nothing },
    { "g_TransformDll", CreateTransformDll, DestroyTransformDll },
    { "g_Big5GbTable", CreateBig5GbTable, DestroyBig5GbTable },
    { "g_DefaultTextAttr", Nothing, Nothing },
};

std::vector<std::string>& MadeLog()
{
    static std::vector<std::string> log;
    return log;
}
std::vector<std::string>& DestroyedLog()
{
    static std::vector<std::string> log;
    return log;
}

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

void Progress(CSplashDlg* dialog, const char* text)
{
    if (dialog)
        dialog->SetProgressText(Utf8(text));
}

// The folders of the program's own files that a fresh install lacks: the graph libraries (the
// library manager's New writes there), Font Create's destination and the mounted font folders.
// Only folders inside the program's folder are made: one elsewhere is the user's to make.
void MakeProgramFolders()
{
    std::vector<std::string> folders;
    const std::string libraries = g_ProgramIni.ReadString("PATH", "MOUNTLIB", "");
    folders.push_back(MapSettingsFolder(libraries.empty() ? "C:\\DURVEN\\MOUNTLIB\\" : libraries));
    const std::string fonts = g_ProgramIni.ReadString("FontCreate", "DefaultPath", "");
    folders.push_back(MapSettingsFolder(fonts.empty() ? "C:\\DURVEN\\MOUNT" : fonts));
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        for (int mount = 0; mount < g_Language.GetMountCount(slot); ++mount) {
            std::string path;
            g_Language.GetMountPath(slot, mount, path);
            if (!path.empty())
                folders.push_back(MapSettingsFolder(path));
        }
    }
    const std::string home = ProgramFolder();
    for (const std::string& folder : folders) {
        if (folder.compare(0, home.size(), home) != 0 || folder.find("/../") != std::string::npos)
            continue;
        if (!MakeFolders(folder))
            std::fprintf(stderr, "quorvinx: the folder %s cannot be made\n", folder.c_str());
    }
}

} // namespace

bool IsMakerModeCommandLine(const QStringList& arguments)
{
    // Only a whole argument counts: a document path holding "/Durven" is no request.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("/Durven"))
            return true;
    }
    return false;
}

bool SeedDefaultFiles(const std::string& defaultsFolder, std::string& error)
{
    SeedProgramFolder(defaultsFolder, error);
    // The palette file is read from the palette folder, which by default is not the program's
    // folder but one beside it; "QUORVINX.INI", seeded first, may name another.
    std::string paletteError;
    const std::string source = defaultsFolder + "PALETTE.INI";
    if (std::filesystem::is_regular_file(source))
        SeedFile(source, CPaletteManager::GetPaletteFolder() + "PALETTE.INI", paletteError);
    if (error.empty())
        error = paletteError;
    return error.empty();
}

void CreateGlobalObjects()
{
    MadeLog().clear();
    DestroyedLog().clear();
    for (const GlobalObject& object : kGlobalObjects) {
        object.make();
        MadeLog().push_back(object.name);
    }
}

void DestroyGlobalObjects()
{
    for (auto it = std::rbegin(kGlobalObjects); it != std::rend(kGlobalObjects); ++it) {
        it->destroy();
        DestroyedLog().push_back(it->name);
    }
}

const std::vector<std::string>& GlobalObjectsMade()
{
    return MadeLog();
}

const std::vector<std::string>& GlobalObjectsDestroyed()
{
    return DestroyedLog();
}

CQUORVINXApp* AfxGetApp()
{
    return g_app;
}

// ---------------------------------------------------------------------------------------------
// Splash and About

CSplashDlg::CSplashDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("207");
    setWindowTitle("QUORVINX");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pPicture = new QLabel(this);
    m_pPicture->setObjectName("206");
    m_pPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pText = new QLabel(this);
    m_pText->setObjectName("1184");
    m_pText->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pPicture, 1);
    layout->addWidget(m_pText);

    // The picture of the user's "logo.bmp", at its natural size; the built-in one when the file
    // is missing or no picture.
    QImage logo;
    const QString path = QString::fromStdString(ProgramFolder() + "logo.bmp");
    if (QFileInfo::exists(path))
        logo = QImage(path, "BMP");
    m_bLogoFile = !logo.isNull();
    if (!m_bLogoFile)
        logo = BuiltInSplashPicture();
    m_pPicture->setPixmap(QPixmap::fromImage(logo));
    move(0, 0);
}

QImage CSplashDlg::Picture() const
{
    return m_pPicture->pixmap().toImage();
}

void CSplashDlg::SetProgressText(const QString& text)
{
    m_texts.push_back(text);
    m_pText->setText(text);
    if (isVisible())
        m_pText->repaint();
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("100");
    setWindowTitle("About QUORVINX");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("QUORVINX Version 6.1", this);
    layout->addWidget(text);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------------------------------------
// Application

CQUORVINXApp::CQUORVINXApp()
{
    g_app = this;
    OnCommand(ID_APP_ABOUT, [this](int) { OnAppAbout(); });
    OnCommand(ID_FILE_NEW, [this](int) { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this](int) { OnFileOpen(); });
    OnCommand(ID_FILE_PRINT_SETUP, [this](int) { OnFilePrintSetup(); });
    // Exit closes the main window, which asks about modified documents first.
    OnCommand(ID_APP_EXIT, [this](int) {
        if (m_pMainFrame)
            m_pMainFrame->close();
    });
    OnCommandRange(
        ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](int id) { OnOpenRecentFile(id); },
        [this](CCmdUI& ui) {
            const size_t index = static_cast<size_t>(ui.m_nID - ID_FILE_MRU_FILE1);
            ui.Enable(index < m_recent.size());
            if (index < m_recent.size())
                ui.SetText("&" + std::to_string(index + 1) + " " + m_recent[index]);
        });
}

CQUORVINXApp::~CQUORVINXApp()
{
    // Documents go before the window that holds them; the window before the application.
    while (!m_frames.empty()) {
        CQUORVINXFrame* frame = m_frames.back();
        m_frames.pop_back();
        delete frame;
    }
    m_pMainFrame.reset();
    m_pSplash.reset();
    RemoveProgramViewTimers();
    if (g_app == this)
        g_app = nullptr;
}

void CQUORVINXApp::SetGraphLibCatalogReload(std::function<void()> reload)
{
    GraphLibCatalogReload() = std::move(reload);
}

void CQUORVINXApp::InitSystem(unsigned flags, CSplashDlg* dialog)
{
    if (flags & 8) {
        Progress(dialog, "初始化...  裁剪板!");
        RegisterPrivateClipboardFormats();
    }
    if (flags & 1) {
        Progress(dialog, "初始化...  版面!");
        g_DefaultTextAttr.LoadDefaults();
        // The drawing model knows no text: the Text block enters its record reader here.
        RegisterTextSegKind();
        // Typing's relayout timer runs on Qt timers from here on.
        InstallProgramViewTimers();
        g_AutoFill = g_Profile.GetInt("SystemParam", "AutoFill", 1) != 0 ? 1 : 0;
        g_AutoBD = g_Profile.GetInt("SystemParam", "AutoBD", 1) != 0 ? 1 : 0;
    }
    if (flags & 4) {
        Progress(dialog, "Initalize...  Ini");
        Progress(dialog, "Initalize...  Palette");
        g_PaletteManager.Open("PALETTE.INI");
    }
    if (flags & 2) {
        g_Language.LoadFromIni();
        Progress(dialog, "Initalize...  TrueType Fonts");
        g_WinFontList.EnumerateFonts();
        Progress(dialog, "Initalize...  Mount FH");
        g_CftFontList.MountFonts();
        Progress(dialog, "Initalize...  Mount Graph Libary");
        if (GraphLibCatalogReload())
            GraphLibCatalogReload()();
    }
}

bool CQUORVINXApp::InitInstance(const QStringList& arguments)
{
    g_SystemLangId = GetSystemDefaultLangID();
    g_CuttersIni.SetPath("Cutters.INI");
    g_ProgramIni.SetPath("QUORVINX.INI");
    RegistryStore::Application().SetRegistryKey("DurvenSoft");
    RegistryStore::Application().SetProfileName("QUORVINX");
    LoadRecentFileList();
    g_MakerMode = IsMakerModeCommandLine(arguments) ? 1 : 0;

    m_pSplash = std::make_unique<CSplashDlg>();
    if (m_bShowWindows) {
        m_pSplash->show();
        m_pSplash->raise();
        m_pSplash->repaint();
    }
    g_Profile.Attach(&RegistryStore::Application());
    MakeProgramFolders();
    InitSystem(15, m_pSplash.get());

    if (g_TransformDll)
        g_TransformDll->Load();
    m_pSplash.reset();
    // Font change: a document naming fonts this machine lacks offers replacements when opened.
    SetFontChangeHandler(&RunFontChangeDialog);

    m_pMainFrame = std::make_unique<CMDIMainFrame>();
    if (!m_pMainFrame->OnCreate()) {
        m_pMainFrame.reset();
        return false;
    }
    if (m_bShowWindows)
        m_pMainFrame->ShowAtStart();
    m_pMainFrame->setAcceptDrops(true);

    // The command line: the first argument that is neither an option nor the maker's request
    // is a document to open; without one a new document is made.
    std::string file;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("/Durven") || argument.startsWith('-'))
            continue;
        file = argument.toStdString();
        break;
    }
    if (file.empty()) {
        if (!OnFileNew())
            return false;
    } else if (!OpenDocumentFile(file)) {
        return false;
    }
    return true;
}

int CQUORVINXApp::ExitInstance()
{
    // Font change: the check goes with the program that installed it.
    SetFontChangeHandler({});
    g_Profile.WriteInt("SystemParam", "TMState", g_DefaultTextAttr.m_AttrWord);
    SaveRecentFileList();
    return 0;
}

void CQUORVINXApp::AddFrame(std::unique_ptr<CQUORVINXDoc> document, const std::string& path)
{
    auto* frame = new CQUORVINXFrame(std::move(document));
    if (path.empty())
        frame->SetTitle(QString("DURVEN%1").arg(++m_newCount));
    else
        frame->SetPathName(path);
    m_frames.push_back(frame);
    if (m_pMainFrame) {
        m_pMainFrame->MdiArea()->addSubWindow(frame);
        frame->showMaximized();
        m_pMainFrame->MdiArea()->setActiveSubWindow(frame);
    }
}

CQUORVINXFrame* CQUORVINXApp::OnFileNew()
{
    auto document = std::make_unique<CQUORVINXDoc>();
    InitSystem(1, nullptr);
    if (!document->OnNewDocument())
        return nullptr;
    AddFrame(std::move(document), {});
    return m_frames.back();
}

void CQUORVINXApp::OnFileOpen()
{
    const std::string path = AskFileName(true, {});
    if (!path.empty())
        OpenDocumentFile(path);
}

CQUORVINXFrame* CQUORVINXApp::OpenDocumentFile(const std::string& path)
{
    // A document that is open already is shown again, not read twice.
    const std::string full = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    for (CQUORVINXFrame* frame : m_frames) {
        if (frame->PathName() == full) {
            if (m_pMainFrame)
                m_pMainFrame->MdiArea()->setActiveSubWindow(frame);
            return frame;
        }
    }
    auto document = std::make_unique<CQUORVINXDoc>();
    InitSystem(1, nullptr);
    if (!document->OnOpenDocument(full))
        return nullptr;
    if (document->IsRescuedCopy()) {
        // What could be read of a damaged file opens as a new, modified document: Save asks
        // for a name, so the damaged file is replaced only when the user picks it.
        AddFrame(std::move(document), {});
        m_frames.back()->SetTitle(QFileInfo(QString::fromStdString(full)).completeBaseName() + " (rescued)");
        return m_frames.back();
    }
    document->SetModifiedFlag(false);
    AddFrame(std::move(document), full);
    AddToRecentFileList(full);
    return m_frames.back();
}

bool CQUORVINXApp::DoSave(CQUORVINXFrame* frame, bool askName)
{
    std::string path = frame->PathName();
    if (askName || path.empty()) {
        const std::string suggested = path.empty() ? frame->Title().toStdString() + ".qvx" : path;
        path = AskFileName(false, suggested);
        if (path.empty())
            return false;
        if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
            path += ".qvx";
        path = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    }
    if (!frame->GetDocument()->OnSaveDocument(path))
        return false;
    frame->SetPathName(path);
    AddToRecentFileList(path);
    return true;
}

bool CQUORVINXApp::CloseDocument(CQUORVINXFrame* frame)
{
    auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    if (it == m_frames.end())
        return false;
    if (frame->GetDocument()->IsModified()) {
        const int answer = ShowMessageBox("QUORVINX", "Save changes to " + frame->Title().toStdString() + "?",
            MB_ICON_WARNING, MB_BUTTONS_YESNOCANCEL);
        if (answer == ID_CANCEL)
            return false;
        if (answer == ID_YES && !DoSave(frame, false))
            return false;
    }
    m_frames.erase(std::find(m_frames.begin(), m_frames.end(), frame));
    // The window (and its view) goes first; then the document says it closed, so the main
    // window sees how many are left.
    std::unique_ptr<CQUORVINXDoc> document = frame->TakeDocument();
    if (m_pMainFrame)
        m_pMainFrame->MdiArea()->removeSubWindow(frame);
    delete frame;
    document->OnCloseDocument();
    return true;
}

bool CQUORVINXApp::SaveAllModified()
{
    for (CQUORVINXFrame* frame : m_frames) {
        if (!frame->GetDocument()->IsModified())
            continue;
        const int answer = ShowMessageBox("QUORVINX", "Save changes to " + frame->Title().toStdString() + "?",
            MB_ICON_WARNING, MB_BUTTONS_YESNOCANCEL);
        if (answer == ID_CANCEL)
            return false;
        if (answer == ID_YES && !DoSave(frame, false))
            return false;
        if (answer == ID_NO)
            frame->GetDocument()->SetModifiedFlag(false);
    }
    return true;
}

void CQUORVINXApp::FrameDestroyed(CQUORVINXFrame* frame)
{
    m_frames.erase(std::remove(m_frames.begin(), m_frames.end(), frame), m_frames.end());
}

void CQUORVINXApp::OnAppAbout()
{
    CAboutDlg dialog(GetMainFrame());
    RunModalDialog(dialog);
}

void CQUORVINXApp::OnFilePrintSetup()
{
    // Changes are kept only when the user confirms them.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (m_pPrinter) {
        printer->setPrinterName(m_pPrinter->printerName());
        printer->setPageLayout(m_pPrinter->pageLayout());
    }
    QPageSetupDialog dialog(printer.get(), GetMainFrame());
    dialog.setObjectName("PrintSetup");
    if (RunModalDialog(dialog) == QDialog::Accepted)
        m_pPrinter = std::move(printer);
}

void CQUORVINXApp::AddToRecentFileList(const std::string& path)
{
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
    m_recent.insert(m_recent.begin(), path);
    if (m_recent.size() > kRecentFileCount)
        m_recent.resize(kRecentFileCount);
}

void CQUORVINXApp::LoadRecentFileList()
{
    m_recent.clear();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        std::string path = g_Profile.GetString(kRecentSection, "File" + std::to_string(i));
        if (!path.empty())
            m_recent.push_back(path);
    }
}

void CQUORVINXApp::SaveRecentFileList() const
{
    RegistryStore& store = RegistryStore::Application();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const size_t index = static_cast<size_t>(i - 1);
        const std::string key = "File" + std::to_string(i);
        if (index < m_recent.size())
            store.WriteString(kRecentSection, key, m_recent[index]);
        else
            store.DeleteValue(kRecentSection, key);
    }
}

void CQUORVINXApp::OnOpenRecentFile(int id)
{
    const size_t index = static_cast<size_t>(id - ID_FILE_MRU_FILE1);
    if (index >= m_recent.size())
        return;
    const std::string path = m_recent[index];
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path))
        m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
}

CQUORVINXApp::FileDialog CQUORVINXApp::SetFileDialog(FileDialog dialog)
{
    FileDialog previous = std::move(FileDialogSlot());
    FileDialogSlot() = std::move(dialog);
    return previous;
}

// ---------------------------------------------------------------------------------------------
// Desktop registration

namespace {

// Writes the file when it is missing or holds other bytes; true when it wrote it.
bool WriteIfChanged(const QString& path, const QByteArray& content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return false;
    existing.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path + ".tmp");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        file.remove();
        return false;
    }
    file.close();
    QFile::remove(path);
    return QFile::rename(path + ".tmp", path);
}

void RunIfPresent(const QString& tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty())
        QProcess::execute(program, arguments);
}

} // namespace

bool IsBuildFolderProgram(const std::string& programFolder)
{
    return QFileInfo::exists(QString::fromStdString(programFolder) + "/../CMakeCache.txt");
}

int RegisterDesktopEntry(const std::string& programPath)
{
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + "/.local/share";
    const QString applications = dataHome + "/applications";
    const QString mime = dataHome + "/mime";

    // The Exec key takes the program path in quotes, with the characters that quoting leaves
    // special escaped. The install step writes the same bytes (resources/quorvinx.desktop.in and
    // quorvinx.xml), so an installed program finds nothing to change.
    QString exec = QString::fromStdString(programPath);
    exec.replace('\\', "\\\\").replace('"', "\\\"").replace('`', "\\`").replace('$', "\\$");
    const QByteArray entry = QString("[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=QUORVINX\n"
                                     "GenericName=Sign making\n"
                                     "Comment=Lay out text and shapes and cut them on plotters\n"
                                     "Exec=\"%1\" %f\n"
                                     "Terminal=false\n"
                                     "MimeType=application/x-quorvinx-document;\n"
                                     "Categories=Graphics;VectorGraphics;\n")
                                 .arg(exec)
                                 .toUtf8();
    const QByteArray type = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                            "  <mime-type type=\"application/x-quorvinx-document\">\n"
                            "    <comment>DURVEN Document</comment>\n"
                            "    <magic priority=\"60\">\n"
                            "      <match type=\"string\" offset=\"0\" value=\"QVDOC\"/>\n"
                            "    </magic>\n"
                            "    <glob pattern=\"*.qvx\"/>\n"
                            "  </mime-type>\n"
                            "</mime-info>\n";

    int written = 0;
    if (WriteIfChanged(applications + "/quorvinx.desktop", entry)) {
        ++written;
        RunIfPresent("update-desktop-database", { applications });
    }
    if (WriteIfChanged(mime + "/packages/quorvinx.xml", type)) {
        ++written;
        RunIfPresent("update-mime-database", { mime });
    }
    return written;
}
