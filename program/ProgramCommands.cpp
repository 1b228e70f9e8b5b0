#include "program/ProgramCommands.h"

#include "library/ExportCommands.h"
#include "library/GetImage.h"
#include "library/GraphLibPicker.h"
#include "library/ImageVectorizer.h"
#include "library/ImportCommands.h"
#include "library/LibManagerDlg.h"
#include "library/LibSampleDlg.h"
#include "library/ScanDlg.h"
#include "library/VectorDlgs.h"
#include "output/OutputCommands.h"

void RegisterProgramCommands()
{
    RegisterOutputCommands();
    // Export command
    RegisterExportCommands();
    // Get Image command and the Image blocks' picture reader
    RegisterGetImageCommand();
    // Import command
    RegisterImportCommands();
    // Symbol libraries
    RegisterGraphLibrary();
    // Sample sheet and library conversion commands
    RegisterLibrarySheetCommands();
    // Scan command
    RegisterScanCommand();
    // Tracing dialogs
    RegisterVectorDialogs();
    // Library manager and the Append command
    RegisterLibManager();
    // Tracing pictures into outlines for the text layer (font creation)
    RegisterBitmapTracer();
}
