#pragma once

#include <string_view>

// File kinds by extension, shared by import and export: 0 qvx, 1 qvw (and every unknown
// extension), 2 text (".TXT", no extension or a lone dot), 3 PLT, 4 EPS/AI, 5 CUT, 6 DXF,
// 7 TIF, 8 BMP, 9 QV5. The extension is compared without regard to case.
int GetFileKind(std::string_view path);
