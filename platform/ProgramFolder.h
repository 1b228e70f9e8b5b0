#pragma once
// The program's folder holds its settings and data files ("Cutters.INI", "QUORVINX.INI", the
// palettes, fonts and code tables). It is a per-user data folder: $QUORVINX_HOME when set,
// else $XDG_DATA_HOME/quorvinx, else ~/.local/share/quorvinx.

#include <string>

// The folder with a trailing '/'. The folder is created when it does not exist.
std::string ProgramFolder();
// The folder above the program's folder, with a trailing '/'.
std::string ProgramParentFolder();
// The per-user configuration folder of the settings store: $XDG_CONFIG_HOME or ~/.config,
// with a trailing '/'.
std::string ConfigFolder();
// The folder for temporary files ($TMPDIR or /tmp), with a trailing '/'.
std::string TempFolder();
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

// Gives the program's folder each default file of defaultsFolder (and of its subfolders) that
// it lacks, as SeedFile does. Whatever already stands at a file's name is the user's and is
// never touched. False, with the reason in error, when the defaults are missing, the program's
// folder cannot be made or a file cannot be copied; the other files are still copied.
bool SeedProgramFolder(const std::string& defaultsFolder, std::string& error);
// Copies the file source to target when nothing stands at target, nor a file whose name differs
// from target's only in letter case (the settings readers take that one). False, with the
// reason in error, when the copy cannot be made.
bool SeedFile(const std::string& source, const std::string& target, std::string& error);
