#pragma once
// The program as main() makes it: the output and library parts add their commands before the
// start-up. What they install for the whole run is taken back at the end of each test.

#include "app/PanelToolBar.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "model/GraphlibSeg.h"
#include "program/ProgramCommands.h"

class WholeProgram : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterProgramCommands();
        StartedProgram::SetUp();
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        SetGraphLibPanelFactory(nullptr);
        SetGraphLibDialogOpener(nullptr);
        SetGraphlibSymbolSource(nullptr);
    }
};
