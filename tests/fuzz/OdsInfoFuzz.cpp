// The hand-off information file as the cutting manager reads it. The reader is the manager's
// own (components/plotdesk), compiled here from its source with its entry point renamed; an
// accepted job is handed off again the way the program writes it (COdsInfo::Encode), and that
// file must read back to the same job.

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FuzzSupport.h"
#include "output/OdsInfo.h"
#include "platform/ByteIO.h"
#include "platform/DevicePort.h"
#include "platform/Handoff.h"
#include "platform/IniFile.h"

#define main plotdesk_main
#include "components/plotdesk/Plotdesk.cpp"
#undef main

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("job.osi", data, size);
    std::string error;
    const std::optional<Job> job = ReadInfoFile(path, error);
    if (!job)
        return 0;

    COdsInfo info;
    info.OutMethod = job->outMethod;
    info.Port = job->port;
    info.Title = job->title;
    info.CommandFile = job->commandFile;
    const std::vector<uint8_t> bytes = info.Encode();
    const std::string again = fuzz::WriteScratchFile("job-again.osi", bytes.data(), bytes.size());
    const std::optional<Job> reread = ReadInfoFile(again, error);
    if (!reread)
        fuzz::Fail("an information file written for an accepted job is refused");
    if (reread->title != job->title || reread->commandFile != job->commandFile
        || reread->outMethod != job->outMethod || reread->port != job->port.substr(0, 9))
        fuzz::Fail("an information file written for an accepted job reads back differently");
    return 0;
}
