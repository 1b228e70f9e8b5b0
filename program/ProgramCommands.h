#pragma once
// The commands and readers that the output and library parts add to the design view and the
// drawing model. The program registers them once before its start-up; tests that drive the
// whole program do the same.

void RegisterProgramCommands();
