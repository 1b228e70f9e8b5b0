#pragma once
// Hands a cut job to the cutting manager, which queues it and sends it to the cutter itself:
// a small information file names the job's command file, the manager is found (and started
// when it does not run), and three messages deliver the information file's path through an
// atom the manager must take. After a successful hand-off the manager owns both files.
//
// The information file ("OSI" temporary file), little-endian: "ODSINFO" in 16 bytes, f32
// Version, 5 reserved bytes, u16 OutMethod, the port name in 10 bytes, u32 offset of the title
// (65), 4 reserved bytes, u32 offset of the command file's path, 16 reserved bytes; then the
// title and the path, each with its NUL.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handoff.h"

class COdsInfo {
public:
    COdsInfo();
    ~COdsInfo();
    COdsInfo(const COdsInfo&) = delete;
    COdsInfo& operator=(const COdsInfo&) = delete;

    // Size of the header, which is also the offset of the title.
    static constexpr uint32_t kHeaderSize = 65;

    // Writes the information file and delivers it. True once the manager took the job. Every
    // failure is reported in a message box and in ErrorText; the files are deleted unless the
    // manager took them (the command file stays when the information file cannot be written).
    bool Send();
    // Writes the information file under a new temporary name and keeps its path.
    bool WriteFile();
    // Connects to the cutting manager's window; false when it does not run.
    bool FindManager();
    // The information file's bytes.
    std::vector<uint8_t> Encode() const;

    float Version = 6.0f;
    uint16_t OutMethod = 1; // the cutter device's port route
    std::string Port; // the cutting options' port name; 9 characters are kept
    std::string Title; // the document's title (string 1)
    std::string CommandFile; // full path of the job's device commands (string 2)

    const std::string& InfoPath() const { return m_infoPath; }
    const std::string& ErrorText() const { return m_error; }
    // How long Send waits for a manager it started to take its window title.
    int StartWaitMs = 10000;

private:
    void DeleteFiles();
    bool Fail(const std::string& caption, const std::string& text);

    HandoffWindow m_Manager;
    std::string m_infoPath;
    std::string m_error;
};
