#pragma once
// hp2xx, the outside judge of our HP-GL, run the same way by every test.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

// Runs hp2xx with the options on plt, making pbm; what it says. hp2xx keeps file names in
// small buffers, so it works in a short folder of its own wherever the test's files lie.
inline std::string RunHp2xx(const std::string& options, const std::string& plt, const std::string& pbm)
{
    std::string folder = "/tmp/qvx-hp2xx-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return "no folder for hp2xx";
    std::error_code ec;
    std::filesystem::remove(pbm, ec);
    std::filesystem::copy_file(plt, folder + "/in.plt", ec);
    std::string report;
    const std::string command = "cd '" + folder + "' && hp2xx " + options + " -f out.pbm in.plt 2>&1 </dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            report.append(buffer, n);
        pclose(pipe);
    }
    std::filesystem::copy_file(folder + "/out.pbm", pbm, std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::remove_all(folder, ec);
    return report;
}
