#pragma once
// The entry points of libimport.so, the import plug-in the program loads by the name
// "Import.dll". Plain C functions exported by name.
//
// One allocation rule: the only memory that crosses the interface is the block list FilterRead
// returns, a new block of the program's movable memory table (QvxGlobalAlloc, exported by the
// loading program) that the caller frees. Text goes into buffers the caller owns.

#include <cstdint>

extern "C" {
// The plug-in's interface version.
using ImportGetVersionFn = uint32_t (*)();
// With a null buffer: the length n of the filter text ("name|pattern|" pairs), 0 for none.
// With a buffer of n + 2 bytes: writes the text and its NUL, non-zero on success.
using ImportGetFiltersFn = int32_t (*)(char* buffer);
// Reads the file: a new memory handle holding a block-list buffer (byte 2, u32 total length,
// block records, 0xFE), or 0 when the file cannot be read (FilterError then says why).
using ImportFilterReadFn = uint32_t (*)(const char* path, int32_t flags);
// Non-zero when the plug-in serves a program of this version.
using ImportCanUseFn = int32_t (*)(float programVersion);
// Why the last FilterRead of this thread gave nothing: the text cut to size - 1 bytes and
// NUL-ended (nothing written for size 0); the result is the whole text's length.
using ImportFilterErrorFn = uint32_t (*)(char* buffer, uint32_t size);
}

constexpr uint32_t kImportPluginVersion = 0x0100;
