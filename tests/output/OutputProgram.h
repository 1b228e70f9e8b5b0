#pragma once
// A started program with the output code's commands in its design views, as the program
// registers them before its first window.
#include "app/StartedProgram.h"
#include "output/OutputCommands.h"

class OutputProgram : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterOutputCommands();
        StartedProgram::SetUp();
    }
};
