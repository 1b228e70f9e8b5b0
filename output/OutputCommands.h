#pragma once
// The output code's commands of the design view (printing, carving). The program registers them once at
// start, before any document window opens.
void RegisterOutputCommands();
