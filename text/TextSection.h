#pragma once
// The document file's text section: u32 n, then n bytes, the text in the multi-byte code page
// with its NUL.

#include <string>

class FileStream;

// Writes the section of the text at the file's position: 1 when a section was written, 0 when
// the text is empty (only the u32 0 is written), too long for the section, or the write failed.
int WriteTextSection(FileStream& file, const std::string& text);
